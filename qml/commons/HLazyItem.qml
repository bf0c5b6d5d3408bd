import QtQuick 2.9

// A part of a page that is made on its first use instead of with the page:
// get() makes the component's object as this item's child and keeps it, so
// that it stands where this item stands among its siblings (what is drawn
// above the holder stays above the part). object is null until then.
Item {
    id: holder

    property Component component: null
    property QtObject object: null

    function get() {
        if (object === null)
            object = component.createObject(holder)
        return object
    }
}
