import QtQuick 2.9
import QtTest 1.2

// Every page file loads from its compiled unit, with only the objects
// published before login, and no page source ships.
TestCase {
    name: "LoadEverything"

    // The pages are made after a login, with the managers it makes.
    function test_every_file_gives_a_ready_component_and_an_object() {
        classManager.createPostClass()
        var files = testSupport.qmlFiles
        compare(files.length, testSupport.sourceQmlCount)
        for (var i = 0; i < files.length; ++i) {
            var singleton = /\/(settings|translator)\/(H\w+)\.qml$/.exec(files[i])
            if (singleton !== null) {
                // Singletons are reached through their folder's import.
                var user = Qt.createQmlObject("import QtQuick 2.9; import \"qrc:/qml/" + singleton[1] + "\"; "
                                              + "QtObject { property var value: " + singleton[2] + " }",
                                              testCase, "singletonUser")
                verify(user.value !== null && user.value !== undefined, files[i])
                user.destroy()
                continue
            }
            var component = Qt.createComponent(files[i])
            compare(component.status, Component.Ready, files[i] + ": " + component.errorString())
            var object = component.createObject(null)
            verify(object !== null, files[i])
            // Gone before the next is made, as the program's pages go: one
            // waiting for deletion must not take the next one's signals.
            object.destroy()
            wait(0)
        }
    }

    // First of the functions (they run by name), before any other makes the managers.
    function test_after_login_managers_appear_with_the_factory_call() {
        var names = ["sessionManager", "sessionListManager", "historyManager", "searchMsgManager",
                     "contactsManager", "contactsManagerproxy", "atSearchUserManager", "groupManager",
                     "groupManagerproxy", "groupManagerproxyForContactsListPage", "groupMemberManager",
                     "groupAdminManager", "groupChildManager", "groupChildManagerProxy",
                     "groupSingleUserBanManager", "groupSingleUserBanManagerProxy"]
        var seen = function(name) { return eval("typeof " + name) }
        for (var i = 0; i < names.length; ++i)
            compare(seen(names[i]), "undefined", names[i] + " before login")
        classManager.createPostClass()
        for (var j = 0; j < names.length; ++j)
            compare(seen(names[j]), "object", names[j] + " after login")
        compare(classManager.calls, ["createPostClass()"])
    }

    function test_no_page_source_ships() {
        var files = testSupport.qmlFiles
        for (var i = 0; i < files.length; ++i)
            compare(testSupport.resourceSize(files[i].substring(3)), 0, files[i])
    }

    function test_spellings_of_a_path_load_the_same_unit_data() {
        return [
            { tag: "dot", url: "qrc:/qml/./commons/HMap.qml" },
            { tag: "dot dot", url: "qrc:/qml/popups/../commons/HMap.qml" },
            { tag: "double slash", url: "qrc:/qml//commons//HMap.qml" },
            { tag: "no leading slash", url: "qrc:qml/commons/HMap.qml" }
        ]
    }

    function test_spellings_of_a_path_load_the_same_unit(data) {
        // The resource under each path is empty: only the compiled unit can
        // make the component ready.
        var component = Qt.createComponent(data.url)
        compare(component.status, Component.Ready, component.errorString())
        var map = component.createObject(null)
        map.put("k", 1)
        compare(map.value("k"), 1)
        map.destroy()
    }

    function test_enumeration_holders_are_read_but_never_created_data() {
        var rows = []
        var globals = ["HConnectionState", "HSound", "HEvent", "HMessageType", "HShareType", "HGroupError",
                       "HToType", "HSendflag", "HDownloadState", "HSendstate", "HAlertWaiting",
                       "HCreateGroupReturnStatus", "HSendFailedReason", "HApproveStatus", "HPageIndex",
                       "HExchangeStatus", "HRole"]
        for (var i = 0; i < globals.length; ++i)
            rows.push({ tag: globals[i], module: "HGlobal", type: globals[i] })
        rows.push({ tag: "HLanguage", module: "HTranslator", type: "HLanguage" })
        rows.push({ tag: "HSaveAsType", module: "HFileSaveDialog", type: "HSaveAsType" })
        rows.push({ tag: "HOpenFileType", module: "HFileSaveDialog", type: "HOpenFileType" })
        return rows
    }

    function test_enumeration_holders_are_read_but_never_created(data) {
        var created = null
        try {
            created = Qt.createQmlObject("import QtQuick 2.9; import " + data.module + " 1.0; " + data.type + " {}",
                                         testCase, data.tag)
        } catch (error) {
        }
        verify(created === null, data.tag + " was created")
    }

    function test_enumerations_keep_their_values() {
        var reader = Qt.createQmlObject("import QtQuick 2.9; import HGlobal 1.0; import HTranslator 1.0; "
                                        + "QtObject { property var values: [HAlertWaiting.DisbandGroup, "
                                        + "HAlertWaiting.OtherReason, HSound.LOGINSUCCESS, HLanguage.KO_KR] }",
                                        testCase, "reader")
        compare(reader.values, [0, 9999, 1, 3])
        reader.destroy()
    }

    id: testCase

    // What the main window hosts for the parts made here on their own: the
    // dialogs and the drafts their connections take as targets.
    QtObject {
        id: fileDialog
        property int openFileType: 0
        property url fileUrl
        signal acceptedAndVerified()
        signal rejected()
        signal opened()
        signal closed()
    }
    QtObject {
        id: fileSaveDialog
        property url fileUrl
        signal accepted()
        signal rejected()
        signal saveAsScreenCaptureResult(bool successed)
    }
    QtObject {
        id: draftsMap
        signal draftsChanged()
        function containsKey(key) { return false }
        function value(key) { return "" }
    }
}
