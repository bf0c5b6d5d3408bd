import QtQuick 2.15
import QtTest 1.2
import HGlobal 1.0

// Grabs of the chat page's notification conversations, fed with rows like
// the service's notices, into build/screenshots/chat/: the group requests
// in each state and the official notices.
Item {
    id: root
    width: 1366
    height: 768

    // The main window's search view, as the conversation column asks it.
    Item {
        id: searchResultView
        signal needClearText()
        visible: false
    }

    Loader {
        id: pageLoader
        anchors.fill: parent
        active: false
        source: "qrc:/qml/HSessionListPage.qml"
    }

    TestCase {
        name: "ChatScreenshots"
        when: windowShown

        function initTestCase() {
            classManager.createPostClass()
            imLoginManager.isRelogin = false
            testSupport.setNowMs(new Date(2026, 11, 14, 10, 0, 0).getTime())
            var reads = { "getCrownType": 0, "getAuthType": 0, "getChampflag": 0, "getLegalizeTag": "",
                          "getSummary": "", "getUserid": "", "getName": "" }
            for (var name in reads)
                contactsManager.setResult(name, reads[name])
            var groupReads = { "getGroupIcon": "", "getTitle": 0, "isBanUrls": false, "isBanall": false,
                               "isBanuser": false, "isBanPics": false, "getIsAdmin": false, "getIsOwner": false }
            for (var key in groupReads)
                groupManager.setResult(key, groupReads[key])
            sessionListManager.setRows([
                { account: hGlobal.accountGroupNotify, totype: 0, sendtime: "2026-12-14 09:40:00", msgtype: 13,
                  content: JSON.stringify(request("added", 0, 0, "周杰", "周末聚餐")), unReadMsgCount: 2 },
                { account: hGlobal.accountOfficialNotify, totype: 0, sendtime: "2026-12-14 08:00:00", msgtype: 13,
                  content: "Service maintenance tonight" },
                { account: "2@group.vorda.test", totype: 1, name: "周末聚餐", sendtime: "2026-12-13 21:05:00",
                  msgtype: 0, content: "See you at seven", fromName: "Demo Two: " }])
            pageLoader.active = true
        }

        property int requests: 0

        function request(type, result, status, claimer, group) {
            return { notify: "approval", id: String(700 + requests++), type: type,
                     result: result, status: status, claimername: claimer, groupname: group,
                     childname: "周末聚餐·摄影", groupid: "2@group.vorda.test", time: "2026-12-14 09:30:00" }
        }

        function openWithRows(account, rows) {
            var page = pageLoader.item
            sessionManager.setResult("openRows", 0)
            page.openSession(account, false)
            tryCompare(page, "isCurrentAccountLoading", true)
            tryCompare(page, "isCurrentAccountLoading", false, 3000)
            sessionManager.setRows(rows)
            var list = findChild(page, "sessionListView")
            tryCompare(list, "count", rows.length)
            tryVerify(function() { return list.itemAtIndex(rows.length - 1) !== null })
            var column = findChild(page, "leftContainer")
            tryVerify(function() { return page.currentName === column.systemName(account)
                                          && page.currentIcon === column.systemIcon(account) }, 5000)
            return page
        }

        function save(name) {
            waitForRendering(pageLoader.item)
            grabImage(pageLoader.item).save(testSupport.screenshotPath("chat", name))
        }

        function test_1_group_notification_rows() {
            var states = [request("added", 0, 0, "周杰", "周末聚餐"), request("grantadmin", 0, 0, "Mia Chen", "产品设计组"),
                          request("addchild", 1, 1, "Demo Two", "开发讨论群"), request("added", 1, 2, "李娜", "周末聚餐"),
                          request("added", 0, 4, "<b>Leo</b>", "周末聚餐")]
            var rows = []
            for (var i = 0; i < states.length; ++i)
                rows.push({ id: i + 1, msgid: 700 + i, content: JSON.stringify(states[i]), sendtime: states[i].time })
            openWithRows(hGlobal.accountGroupNotify, rows)
            save("group_notification_rows")
        }

        function test_2_official_notification_rows() {
            openWithRows(hGlobal.accountOfficialNotify, [
                { id: 11, content: "Service maintenance tonight", sendtime: "2026-12-14 08:00:00", showTime: true,
                  remark: JSON.stringify({ detail: "Sending files and pictures pauses from 23:00 to 23:30 while the "
                                                   + "storage moves to new machines. Texts are not affected." }) },
                { id: 12, content: "Welcome to Vorda Chat", sendtime: "2026-12-10 10:15:00", showTime: true,
                  remark: JSON.stringify({ detail: "Pin your favourite conversations, mention members with @ and "
                                                   + "translate any message from its menu." }) }])
            save("official_notification_rows")
        }
    }
}
