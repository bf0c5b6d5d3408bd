import QtQuick 2.9

// A string-keyed map over one script object.
QtObject {
    id: hMap

    readonly property var __elements: ({})

    function count() {
        return Object.keys(__elements).length
    }
    function size() {
        return count()
    }
    function isEmpty() {
        return count() < 1
    }
    function clear() {
        for (var key in __elements)
            delete __elements[key]
    }
    function put(key, value) {
        __elements[key] = value
    }
    function remove(key) {
        delete __elements[key]
    }
    function value(key) {
        return containsKey(key) ? __elements[key] : undefined
    }
    // The first key, in enumeration order, whose value is strictly equal;
    // null when there is none.
    function key(value) {
        for (var k in __elements) {
            if (__elements[k] === value)
                return k
        }
        return null
    }
    // Own keys only: names the script object inherits ("toString") are no keys.
    function containsKey(key) {
        return Object.prototype.hasOwnProperty.call(__elements, key)
    }
    function containsValue(value) {
        return values().indexOf(value) !== -1
    }
    function values() {
        var result = []
        for (var k in __elements)
            result.push(__elements[k])
        return result
    }
    function keys() {
        return Object.keys(__elements)
    }
}
