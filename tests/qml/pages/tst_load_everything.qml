import QtQuick 2.9
import QtTest 1.2

// Every page file loads from its compiled unit, with only the objects
// published before login, and no page source ships.
TestCase {
    name: "LoadEverything"
    // Started once the test file's own creation has ended: an error of a
    // binding made while a creation is under way is reported only when that
    // creation ends, which would be after every function had passed.
    when: false
    Component.onCompleted: Qt.callLater(function() { testCase.when = true })

    // What a file takes from the item that hosts it (a delegate's model
    // data, the drawer's conversation, the page's selection). Made on its
    // own here, such a file warns of that and of nothing else: any other
    // warning, a throwing binding among them, fails.
    readonly property var hostWarnings: ({
        "commons/HMessageAudio.qml": ["ReferenceError: modelData is not defined"],
        "commons/HMessageFile.qml": ["ReferenceError: modelData is not defined"],
        "commons/HMessageGif.qml": ["ReferenceError: modelData is not defined"],
        "commons/HMessageLocation.qml": ["ReferenceError: modelData is not defined", "TypeError: Cannot read property 'title' of undefined", "TypeError: Cannot read property 'titleName' of undefined"],
        "commons/HMessagePicture.qml": ["ReferenceError: modelData is not defined"],
        "commons/HMessageQuickExchange.qml": ["ReferenceError: modelData is not defined", "TypeError: Cannot read property 'status' of undefined", "TypeError: Cannot read property 'tototal' of undefined"],
        "commons/HMessageQuotes.qml": ["ReferenceError: modelData is not defined"],
        "commons/HMessageRedEnvelopeImage.qml": ["ReferenceError: modelData is not defined"],
        "commons/HMessageShareRedEnvelope.qml": ["ReferenceError: modelData is not defined"],
        "commons/HMessageTransfer.qml": ["ReferenceError: modelData is not defined", "TypeError: Cannot read property 'transferurl' of undefined"],
        "commons/HMessageVideo.qml": ["ReferenceError: modelData is not defined"],
        "commons/HOfficialIndicatorInitialMember.qml": ["ReferenceError: crowntype is not defined"],
        "commons/HOfficialIndicatorOrganizationMember.qml": ["ReferenceError: authtype is not defined", "TypeError: Cannot read property '0' of undefined", "TypeError: Cannot read property '1' of undefined"],
        "component/HGroupNotifyMsgCom.qml": ["ReferenceError: modelData is not defined"],
        "component/HGroupsListCom.qml": ["ReferenceError: contactsPage is not defined", "ReferenceError: model is not defined"],
        "component/HIndexPageBackground.qml": ["Unable to assign [undefined] to QObject*"],
        "component/HIndexPageLeftBar.qml": ["TypeError: Cannot read property 'bottom' of null", "TypeError: Cannot read property 'left' of null", "TypeError: Cannot read property 'top' of null", "Unable to assign [undefined] to QString", "Unable to assign [undefined] to double"],
        "component/HMultiSelectOptions.qml": ["ReferenceError: isCurrentGroupManager is not defined", "Unable to assign [undefined] to bool"],
        "component/HNewFriendListCom.qml": ["ReferenceError: model is not defined"],
        "component/HReceiveImageMsgCom.qml": ["ReferenceError: modelData is not defined"],
        "component/HReceiveMsgComBase.qml": ["ReferenceError: modelData is not defined"],
        "component/HReceiveUserLogo.qml": ["ReferenceError: modelData is not defined"],
        "component/HReceiveVideoMsgCom.qml": ["ReferenceError: modelData is not defined"],
        "component/HRevokeNotifyMsgCom.qml": ["ReferenceError: modelData is not defined"],
        "component/HSendFileMsgCom.qml": ["ReferenceError: modelData is not defined"],
        "component/HSendImageMsgCom.qml": ["ReferenceError: modelData is not defined"],
        "component/HSendMsgComBase.qml": ["ReferenceError: modelData is not defined", "ReferenceError: multiSelecting is not defined"],
        "component/HSendVideoMsgCom.qml": ["ReferenceError: modelData is not defined"],
        "component/HSessionListPageEmpty.qml": ["Unable to assign [undefined] to bool"],
        "component/HSessionListPageTitleContainer.qml": ["ReferenceError: currentIcon is not defined", "Unable to assign [undefined] to QString", "Unable to assign [undefined] to bool", "Unable to assign [undefined] to int"],
        "component/HUserName.qml": ["ReferenceError: groupChat is not defined", "ReferenceError: modelData is not defined"],
        "popups/HGroupSettingsDrawer.qml": ["ReferenceError: currentAccount is not defined", "ReferenceError: currentGroupTitle is not defined", "ReferenceError: isCurrentGroupManager is not defined"],
        "popups/HSingleChatDrawer.qml": ["ReferenceError: currentAuthtype is not defined", "ReferenceError: currentChampFlag is not defined", "ReferenceError: currentCrowntype is not defined", "ReferenceError: currentIcon is not defined", "ReferenceError: currentLegalize is not defined", "ReferenceError: currentName is not defined", "ReferenceError: currentSummery is not defined", "ReferenceError: currentUid is not defined"]
    })

    // The warnings that are not a file's own host's, by the file they name.
    function unexpected(warnings) {
        var found = []
        for (var i = 0; i < warnings.length; ++i) {
            var place = /^qrc:\/qml\/(\S+?\.qml):\d+(?::\d+)?: (.*)$/.exec(warnings[i])
            var expected = place !== null ? hostWarnings[place[1]] : undefined
            if (expected === undefined || expected.indexOf(place[2]) < 0)
                found.push(warnings[i])
        }
        return found
    }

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
            testSupport.holdWarnings()
            var component = Qt.createComponent(files[i])
            compare(component.status, Component.Ready, files[i] + ": " + component.errorString())
            var object = component.createObject(null)
            verify(object !== null, files[i])
            // Gone before the next is made, as the program's pages go: one
            // waiting for deletion must not take the next one's signals.
            object.destroy()
            wait(0)
            compare(unexpected(testSupport.takeHeldWarnings()), [], files[i])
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
