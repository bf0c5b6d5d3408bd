import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/popups" as Popups
import "qrc:/qml/translator"

// The group settings drawer, its member list and search, and the member
// and manager pickers against a recording group manager of their own and
// the list fakes: what a reply shows, what a failure gives back, how the
// search and the add picker page.
Item {
    id: root
    width: 800
    height: 700

    // What the chat page gives the drawers.
    property string currentAccount: "7@group.vorda.test"
    property int currentTotype: 1
    property int currentGroupTitle: 0
    property bool isCurrentGroupManager: groupManager.isOwner || groupManager.isAdmin
    property string willToClearHistoryAccount: ""

    // The drawers and pickers reach these names before the root context's.
    property QtObject groupManager: QtObject {
        property string groupname: "Team <b>one</b>"
        property string info: ""
        property string groupIcon: ""
        property int type: 0
        property int memberCount: 30
        property int maxmember: 500
        property string board: ""
        property string code: ""
        property int countdown: 0
        property string parentName: ""
        property int title: 0
        property bool isOwner: true
        property bool isAdmin: false
        property bool isSuper: false
        property string owner: "1@vorda.test"
        property string admins: "2@vorda.test"
        property var calls: []

        signal getGroupInfoResult(int result, string groupid)
        signal currentGroupMembersChanged(string currentGroupMembers)
        signal getChildGroupsResult(int result, int fromid)
        signal setGroupInfoBoardResult(bool ok)
        signal setGroupInfoError(string errorMsg, int errorCode)
        signal loadMoreMembersResult(int result, int fromid)
        signal searchMembersResult(int result, int fromid)
        signal addGroupAdminsResult(int result)
        signal delGroupAdminsResult(int result)
        signal createGroupResult(int result, string groupid, string groupname, string parentid, int code,
                                 string errormsg)
        signal transferGroupResult(int result)
        signal getDeduplicateResult(string result)
        signal deduplicateResult(int result)
        signal getInactiveMembersResult(string result, int endid)
        signal delGroupMemResult(int result)
        signal addGroupMemResult(int result, int status, int code, string resultJson)

        function record(text) {
            var list = calls.slice()
            list.push(text)
            calls = list
        }
        function callsOf(name) {
            return calls.filter(function(c) { return c.indexOf(name + "(") === 0 })
        }
        function getGroupInfo(groupid) { record("getGroupInfo(" + groupid + ")") }
        function checkMute(groupid) { return false }
        property bool chatBanned: false
        function isBanChat(groupid) { return chatBanned }
        property var syncGroups: []
        signal isSyncAccountsChanged()
        function isSyncAccounts() { return syncGroups }
        function getGroupIcon(groupid) { return "" }
        function getGroupname(groupid) { return "group " + groupid }
        function isBanall(groupid) { return false }
        function isBanPics(groupid) { return false }
        function isBanUrls(groupid) { return false }
        function isBanscreenshot(groupid) { return false }
        function getIsOwner(account) { return account === "1@vorda.test" }
        function setGroupInfoName(groupid, name) { record("setGroupInfoName(" + groupid + "," + name + ")") }
        function setGroupInfoInfo(groupid, text) { record("setGroupInfoInfo(" + groupid + "," + text + ")") }
        function setGroupInfoBoard(groupid, text) { record("setGroupInfoBoard(" + groupid + "," + text + ")") }
        function getChildGroups(groupid, fromid) { record("getChildGroups(" + groupid + "," + fromid + ")") }
        function loadMoreMembers(groupid, fromid) { record("loadMoreMembers(" + groupid + "," + fromid + ")") }
        function searchMembers(groupid, text, fromid) {
            record("searchMembers(" + groupid + "," + text + "," + fromid + ")")
        }
        function addGroupAdmins(groupid, accounts) { record("addGroupAdmins(" + groupid + "," + accounts.join("|") + ")") }
        function createGroup(parentid, name, type, users) {
            record("createGroup(" + parentid + "," + name + "," + type + "," + users.join("|") + ")")
        }
        function addGroupMembers(groupid, accounts) {
            record("addGroupMembers(" + groupid + "," + accounts.join("|") + ")")
        }
        function testGroupCommand(text) { record("testGroupCommand(" + text + ")") }
        function getIsAdmin(account) { return account === "2@vorda.test" }
        function transferGroup(groupid, account) { record("transferGroup(" + groupid + "," + account + ")") }
        function getDeduplicate(groupid) { record("getDeduplicate(" + groupid + ")") }
        function deduplicate(groupid, ids) { record("deduplicate(" + groupid + "," + ids.join("|") + ")") }
        function setGroupAdded(groupid, added) { record("setGroupAdded(" + groupid + "," + added + ")") }
        function resetAllGroupsAdded() { record("resetAllGroupsAdded()") }
        function updateSelected(groupid, selected) { record("updateSelected(" + groupid + "," + selected + ")") }
        function getInactiveMembers(groupid, days, num, fromid) {
            record("getInactiveMembers(" + groupid + "," + days + "," + num + "," + fromid + ")")
        }
        function deleteGroupMember(groupid, accounts) {
            record("deleteGroupMember(" + groupid + "," + accounts.join("|") + ")")
        }
    }
    property QtObject contactsManager: QtObject {
        property var calls: []
        property var syncContacts: []
        signal isSyncAccountsChanged()
        function isSyncAccounts() { return syncContacts }
        function getLogo(account) { return "" }
        function getName(account) { return "name " + account }
        signal checkMoreMembersResult(int result)
        function checkMoreMembers(groupid) { calls = calls.concat(["checkMoreMembers(" + groupid + ")"]) }
        function resetAllAddState(state) { calls = calls.concat(["resetAllAddState(" + state + ")"]) }
        function getChampflag(account) { return 0 }
        function getCrownType(account) { return 0 }
        function getAuthType(account) { return 0 }
    }
    property QtObject imLoginManager: QtObject {
        property bool isRelogin: false
        function getTicket() {}
    }
    property QtObject sessionManager: QtObject {
        property string currentSessionId: "7@group.vorda.test"
        property var sent: []
        function sendTextMsg(to, text, totype, atAll, atList) { sent = sent.concat([to + "|" + text + "|" + atAll]) }
    }

    Component { id: drawerComponent; Popups.HGroupSettingsDrawer {} }
    Component { id: membersWindowComponent; Popups.HGroupMembersManagerPopupWindow {} }
    Component { id: managersWindowComponent; Popups.HGroupManagersManagerPopupWindow {} }
    Component { id: commandWindowComponent; Popups.HTestGroupCommandEditPopupWindow {} }
    Component { id: liveBarComponent; Popups.HLiveMembersBar {} }
    Component { id: transferWindowComponent; Popups.HTransferGroupPopupWindow {} }
    Component { id: duplicatesWindowComponent; Popups.HCrossGroupRemoveDuplicateMembersPopupWindow {} }
    Component { id: inactiveWindowComponent; Popups.HGroupRemoveNotActivePopupWindow {} }
    Component { id: banWindowComponent; Popups.HGroupAddSingleUserBanPopupWindow {} }

    Item {
        id: drawerHost
        width: 363
        height: 700
        anchors.right: parent.right
    }

    SignalSpy { id: refreshFailures; target: hGlobal; signalName: "openGroupSettingsDrawerFaild" }
    SignalSpy { id: managerLimits; target: hGlobal; signalName: "selectUpToMaxManagersCount" }
    SignalSpy { id: bindingLimits; target: hGlobal; signalName: "selectUpToMaxBindingGroupsCount" }
    SignalSpy { id: addFailures; target: hGlobal; signalName: "addGroupMembersFailedMessage" }

    TestCase {
        id: testCase
        name: "GroupDrawers"
        when: windowShown

        property var drawer: null
        property var warnings: []

        function recordWaring(text) {
            warnings = warnings.concat([text])
        }

        function initTestCase() {
            classManager.createPostClass()
        }
        function init() {
            groupManager.calls = []
            groupManager.isOwner = true
            groupManager.memberCount = 30
            groupManager.board = ""
            groupManager.info = ""
            groupManager.groupname = "Team <b>one</b>"
            groupManager.code = ""
            groupManager.countdown = 0
            groupManager.isAdmin = false
            groupManager.owner = "1@vorda.test"
            groupManager.admins = "2@vorda.test"
            groupManager.chatBanned = false
            contactsManager.calls = []
            sessionManager.sent = []
            warnings = []
            refreshFailures.clear()
            managerLimits.clear()
            bindingLimits.clear()
            addFailures.clear()
            groupMemberManager.setRows([])
            groupAdminManager.setRows([])
            groupChildManager.setRows([])
            contactsManagerproxy.setRows([])
            atSearchUserManager.setRows([])
            drawer = drawerComponent.createObject(drawerHost)
            drawer.waring.connect(recordWaring)
        }
        function cleanup() {
            drawer.closeImmediate()
            tryCompare(drawer, "isShowing", false)
            drawer.destroy()
        }

        function part(item, name) {
            var found = findChild(item, name)
            verify(found !== null, name)
            return found
        }
        function member(i) {
            return { account: i + "@vorda.test", name: "Member <i>" + i + "</i>", logo: "", champflag: 0,
                     crownType: 0, authType: 0, selected: false, added: false }
        }
        function members(from, to) {
            var rows = []
            for (var i = from; i < to; ++i)
                rows.push(member(i))
            return rows
        }
        function openDrawer() {
            drawer.open()
            tryCompare(drawer, "isShowing", true)
            compare(groupManager.callsOf("getGroupInfo"), ["getGroupInfo(7@group.vorda.test)"])
        }
        function openLoaded(memberRows) {
            openDrawer()
            groupAdminManager.setRows([member(1), member(2)])
            groupManager.currentGroupMembersChanged(JSON.stringify(memberRows))
            groupManager.getGroupInfoResult(0, "7@group.vorda.test")
            tryCompare(part(drawer, "infoPlaceholder"), "visible", false)
        }

        // ---- loading the drawer ----

        function test_failed_information_shows_the_refresh_picture_and_retries_after_a_second() {
            openDrawer()
            groupManager.getGroupInfoResult(9999, "7@group.vorda.test")
            verify(part(drawer, "infoPlaceholder").visible)
            verify(part(drawer, "infoRefresh").visible)
            compare(refreshFailures.count, 1)
            groupManager.calls = []
            mouseClick(part(drawer, "refreshPicture"))
            // Not asked at once: the retry waits its second.
            verify(drawer.reloadPending)
            compare(groupManager.callsOf("getGroupInfo"), [])
            tryCompare(groupManager, "calls", ["getGroupInfo(7@group.vorda.test)"], 5000)
            verify(!part(drawer, "infoRefresh").visible)
            verify(part(drawer, "infoPlaceholder").visible)
        }

        // The busy mark turns while the information loads and stops once the
        // drawer has closed, whether the information came or not: a closed
        // drawer is out of sight, and its mark would redraw the window.
        function test_the_busy_mark_stops_when_the_drawer_closes_data() {
            return [{ tag: "loaded", answered: true }, { tag: "still loading", answered: false }]
        }
        function test_the_busy_mark_stops_when_the_drawer_closes(data) {
            openDrawer()
            var mark = part(drawer, "infoLoading").children[0]
            verify(mark.playing)
            if (data.answered)
                groupManager.getGroupInfoResult(0, "7@group.vorda.test")
            drawer.close()
            tryCompare(drawer, "isShowing", false)
            verify(!mark.playing)
        }

        function test_another_groups_reply_leaves_the_placeholder() {
            openDrawer()
            groupManager.getGroupInfoResult(9999, "8@group.vorda.test")
            groupManager.getGroupInfoResult(0, "8@group.vorda.test")
            wait(700)
            verify(part(drawer, "infoPlaceholder").visible)
            verify(!part(drawer, "infoRefresh").visible)
        }

        function test_the_member_grid_shows_ten_members_as_plain_text_and_more() {
            openLoaded(members(10, 40))
            var grid = part(drawer, "memberRepeater")
            compare(grid.count, 10)
            var name = part(part(drawer, "member_10@vorda.test"), "memberName")
            compare(name.text, "Member <i>10</i>")
            compare(name.textFormat, Text.PlainText)
            verify(part(drawer, "moreMembersButton").visible)
            groupManager.memberCount = 12
            verify(!part(drawer, "moreMembersButton").visible)
            groupManager.currentGroupMembersChanged("")
            compare(grid.count, 0)
        }

        // Names with a common first word read apart; a name too long for
        // two lines is cut at its end and shows whole under the pointer.
        function test_member_names_that_begin_alike_read_apart() {
            var wholeName = "Demo Wilhelmina Konstantinopoulou-Wellington"
            var rows = [["10", "Demo Two"], ["11", "Demo Three"], ["12", "Demo One"], ["13", wholeName]].map(function(r) {
                var row = member(r[0])
                row.name = r[1]
                return row
            })
            openLoaded(rows)
            for (var i = 0; i < 3; ++i) {
                var cell = part(drawer, "member_" + rows[i].account)
                var name = part(cell, "memberName")
                verify(!name.truncated, rows[i].name + " shows whole")
                verify(name.y + name.height <= cell.height)
                mouseMove(part(cell, "memberCellArea"), 5, 5)
                verify(!part(cell, "memberNameTip").visible, "no tip for a whole name")
            }
            var longCell = part(drawer, "member_13@vorda.test")
            var longName = part(longCell, "memberName")
            verify(longName.truncated)
            compare(longName.lineCount, 2)
            var tip = part(longCell, "memberNameTip")
            verify(!tip.visible)
            mouseMove(part(longCell, "memberCellArea"), 5, 5)
            tryCompare(tip, "visible", true)
            compare(findChild(tip.contentItem, "toolTipText").text, wholeName)
            mouseMove(drawerHost, 1, drawerHost.height - 1)
            tryCompare(tip, "visible", false)
        }

        // A name breaks between its words only: one word too wide for the
        // cell stays on its line, cut with an ellipsis, whole under the pointer.
        function test_a_name_breaks_only_between_words_data() {
            return [
                { tag: "one long word", name: "Konstantinopoulou", lines: 1, cut: true },
                { tag: "one short word", name: "Ann", lines: 1, cut: false },
                { tag: "a word and a long word", name: "Demo Konstantinopoulou", lines: 2, cut: true },
                { tag: "two short words", name: "Al Bo", lines: 1, cut: false }
            ]
        }
        function test_a_name_breaks_only_between_words(data) {
            var row = member(10)
            row.name = data.name
            openLoaded([row])
            var cell = part(drawer, "member_10@vorda.test")
            var name = part(cell, "memberName")
            compare(name.lineCount, data.lines)
            compare(name.truncated, data.cut)
            verify(name.contentWidth <= cell.width, "the name stays within its cell")
            verify(name.y + name.height <= cell.height)
            var tip = part(cell, "memberNameTip")
            mouseMove(part(cell, "memberCellArea"), 5, 5)
            if (data.cut) {
                tryCompare(tip, "visible", true)
                compare(findChild(tip.contentItem, "toolTipText").text, data.name)
            } else {
                wait(100)
                verify(!tip.visible)
            }
            mouseMove(drawerHost, 1, drawerHost.height - 1)
            tryCompare(tip, "visible", false)
        }

        // What changes while the drawer shows (a change of ours once
        // accepted, another member's through its notice) shows at once.
        function test_a_changed_name_introduction_or_notice_shows_at_once_data() {
            return [
                { tag: "introduction", property: "info", value: "Dinner on <b>Fridays</b>", part: "introductionText",
                  before: HTr.introductionGroup + ": " + HTr.lazyGroupManager,
                  after: HTr.introductionGroup + ": Dinner on <b>Fridays</b>" },
                { tag: "name", property: "groupname", value: "Weekend crew", part: "groupName",
                  before: "Team <b>one</b>", after: "Weekend crew" },
                { tag: "notice", property: "board", value: "Bring <i>bread</i>", part: "noticeText",
                  before: HTr.groupNoticeEmptyTip, after: "Bring <i>bread</i>" }
            ]
        }
        function test_a_changed_name_introduction_or_notice_shows_at_once(data) {
            openLoaded(members(10, 12))
            var text = part(drawer, data.part)
            compare(text.text, data.before)
            groupManager[data.property] = data.value
            compare(text.text, data.after)
        }

        // A live code shows with its time left, the words and the time apart.
        function test_a_live_code_shows_with_its_time_left() {
            openLoaded(members(10, 12))
            var line = part(drawer, "groupCodeText")
            verify(!line.visible)
            groupManager.code = "5678"
            groupManager.countdown = 23 * 3600 + 59 * 60 + 30
            verify(line.visible)
            compare(line.text, HTr.groupCode + ": 5678（" + HTr.timeLeft + " 23:59）")
        }

        // The manager's own edit: sent when the input ends, shown once the
        // group's introduction is the new one.
        function test_an_edited_introduction_shows_once_accepted() {
            openLoaded(members(10, 12))
            verify(part(drawer, "introductionEditIcon").visible)
            drawer.startIntroductionEditing()
            var input = part(drawer, "introductionInput")
            verify(input.visible)
            input.text = "  Dinner club  "
            drawer.finishIntroductionEditing()
            compare(groupManager.callsOf("setGroupInfoInfo"), ["setGroupInfoInfo(7@group.vorda.test,Dinner club)"])
            groupManager.info = "Dinner club"
            var text = part(drawer, "introductionText")
            verify(text.visible)
            compare(text.text, HTr.introductionGroup + ": Dinner club")
            groupManager.setGroupInfoError("Refused", 5)
            compare(text.text, HTr.introductionGroup + ": Dinner club", "a later refusal keeps the group's text")
        }

        function test_owner_manager_and_member_see_their_own_controls_data() {
            return [
                { tag: "owner", owner: true, admin: false, addManagers: true, editName: true, manage: true },
                { tag: "manager", owner: false, admin: true, addManagers: false, editName: true, manage: true },
                { tag: "member", owner: false, admin: false, addManagers: false, editName: false, manage: false }
            ]
        }
        function test_owner_manager_and_member_see_their_own_controls(data) {
            groupManager.isOwner = data.owner
            groupManager.isAdmin = data.admin
            openLoaded(members(10, 20))
            compare(part(drawer, "addManagersIcon").visible, data.addManagers)
            compare(part(drawer, "nameEditIcon").visible, data.editName)
            compare(part(drawer, "addMembersIcon").visible, data.manage)
            compare(part(drawer, "groupManagerRow").visible, data.manage)
            groupManager.isAdmin = false
        }

        function test_a_typed_name_keeps_letters_digits_and_cjk_data() {
            return [
                { tag: "punctuation", typed: "Team, one!", kept: "Teamone" },
                { tag: "markup", typed: "<b>x</b>", kept: "bxb" },
                { tag: "cjk", typed: "周末 聚餐🙂", kept: "周末聚餐" },
                { tag: "too long", typed: "abcdefghijklmnopqrstuvwxyz0123456789", kept: "abcdefghijklmnopqrstuvwxyz0123" }
            ]
        }
        function test_a_typed_name_keeps_letters_digits_and_cjk(data) {
            compare(drawer.cleanName(data.typed), data.kept)
        }

        function test_setting_errors_other_than_the_quiet_codes_are_shown() {
            openLoaded(members(10, 12))
            var quiet = [-12, -13, -14, -34]
            for (var i = 0; i < quiet.length; ++i)
                groupManager.setGroupInfoError("quiet", quiet[i])
            compare(warnings, [])
            groupManager.setGroupInfoError("Refused", 5)
            compare(warnings, ["Refused"])
        }

        function test_a_published_notice_goes_to_the_group_as_an_at_all_text() {
            openLoaded(members(10, 12))
            groupManager.board = "Dinner <a href=x>at 7</a>"
            groupManager.setGroupInfoBoardResult(true)
            compare(sessionManager.sent.length, 1)
            var parts = sessionManager.sent[0].split("|")
            compare(parts[0], "7@group.vorda.test")
            verify(parts[1].indexOf("\n" + HTr.groupNotice + "\nDinner <a href=x>at 7</a>") > 0)
            compare(parts[2], "true")
            groupManager.setGroupInfoBoardResult(false)
            groupManager.board = ""
            groupManager.setGroupInfoBoardResult(true)
            compare(sessionManager.sent.length, 1)
        }

        // A change of the managers or the owner reloads the drawer a second
        // later only when it comes once the drawer shows what it loaded: the
        // one its own information reply brings (the manager sets them before
        // it answers) and one heard while it was closed are in what it loads,
        // and a reload would close the drawers opened from it.
        function test_only_a_role_change_after_the_load_reloads_the_drawer_data() {
            return [
                { tag: "brought by the load", when: "loading", reloads: false },
                { tag: "heard while closed", when: "closed", reloads: false },
                { tag: "once loaded", when: "loaded", reloads: true }
            ]
        }
        function test_only_a_role_change_after_the_load_reloads_the_drawer(data) {
            if (data.when === "closed")
                groupManager.ownerChanged()
            openDrawer()
            groupAdminManager.setRows([member(1), member(2)])
            if (data.when === "loading")
                groupManager.adminsChanged()
            groupManager.getGroupInfoResult(0, "7@group.vorda.test")
            tryCompare(part(drawer, "infoPlaceholder"), "visible", false)
            if (data.when === "loaded")
                groupManager.adminsChanged()
            compare(drawer.reloadPending, data.reloads)
            if (data.reloads)
                tryVerify(function() { return groupManager.callsOf("getGroupInfo").length === 2 }, 5000, "reloaded")
            else
                compare(groupManager.callsOf("getGroupInfo"), ["getGroupInfo(7@group.vorda.test)"])
        }

        // A notice being written survives its panel being taken away, by
        // the drawer closing or by its reload after a manager change; a
        // cancel drops it.
        function test_a_notice_being_written_survives_the_drawer_going_away_data() {
            return [
                { tag: "drawer closed", reload: false },
                { tag: "reload after a manager change", reload: true }
            ]
        }
        function test_a_notice_being_written_survives_the_drawer_going_away(data) {
            groupManager.board = "Old notice"
            openLoaded(members(10, 12))
            var notice = part(drawer, "groupNoticeContent")
            var area = part(notice, "noticeArea")
            notice.open()
            tryCompare(notice, "isShowing", true)
            compare(area.text, "Old notice")
            area.text = "Dinner moved to 8"
            if (data.reload) {
                groupManager.adminsChanged()
                tryCompare(notice, "isShowing", false, 2000)
                compare(groupManager.callsOf("getGroupInfo").length, 2)
                groupManager.getGroupInfoResult(0, "7@group.vorda.test")
            } else {
                drawer.closeImmediate()
                tryCompare(drawer, "isShowing", false)
                groupManager.calls = []
                openLoaded(members(10, 12))
            }
            notice.open()
            tryCompare(notice, "isShowing", true)
            compare(area.text, "Dinner moved to 8")
            hGlobal.agreedToExitEditGroupNotice()
            tryCompare(notice, "isShowing", false)
            notice.open()
            tryCompare(notice, "isShowing", true)
            compare(area.text, "Old notice")
            compare(groupManager.callsOf("setGroupInfoBoard"), [])
        }

        // At the limit of pinned chats a pinned group still unpins; a pin
        // the list refuses flips the switch back.
        function test_the_pin_switch_at_the_limit_data() {
            return [
                { tag: "unpin", pinned: true, call: "cancelTop(7@group.vorda.test)" },
                { tag: "refused pin", pinned: false, call: "setTop(7@group.vorda.test)" }
            ]
        }
        function test_the_pin_switch_at_the_limit(data) {
            sessionListManager.toppedSessionCount = hConfig.maxTopSessionSize
            sessionListManager.setResult("checkTop", data.pinned)
            try {
                openLoaded(members(10, 12))
                var pin = part(drawer, "topSwitch")
                compare(pin.checked, data.pinned)
                sessionListManager.clearCalls()
                mouseClick(part(pin, "delaySwitch"))
                tryVerify(function() { return sessionListManager.calls.indexOf(data.call) !== -1 }, 3000)
                compare(pin.checked, false)
            } finally {
                sessionListManager.toppedSessionCount = 0
                sessionListManager.clearResults()
                sessionListManager.clearCalls()
            }
        }

        function test_child_groups_page_on_from_the_stored_cursor() {
            openLoaded(members(10, 12))
            groupChildManager.setRows([{ groupid: "c1", groupname: "c1", grouplogo: "", title: 0 }])
            groupManager.getChildGroupsResult(0, 40)
            var more = part(drawer, "childMoreButton")
            verify(more.visible)
            more.clicked()
            compare(groupManager.callsOf("getChildGroups"), ["getChildGroups(7@group.vorda.test,40)"])
        }

        // ---- member list and its search ----

        function test_a_second_search_text_starts_from_the_first_hit() {
            openLoaded(members(10, 40))
            part(drawer, "moreMembersButton").clicked()
            var view = part(drawer, "groupMembersView")
            tryCompare(view, "isShowing", true)
            compare(groupManager.callsOf("loadMoreMembers"), ["loadMoreMembers(7@group.vorda.test,0)"])
            var search = part(view, "membersSearchBar")
            search.text = "ann"
            tryCompare(groupManager, "calls", groupManager.calls.concat(["searchMembers(7@group.vorda.test,ann,0)"]))
            groupManager.searchMembersResult(0, 20)
            search.searchMore()
            compare(groupManager.callsOf("searchMembers").pop(), "searchMembers(7@group.vorda.test,ann,20)")
            groupManager.searchMembersResult(0, 40)
            search.text = "bo"
            tryVerify(function() {
                return groupManager.callsOf("searchMembers").pop() === "searchMembers(7@group.vorda.test,bo,0)"
            })
            view.closeImmediate()
            tryCompare(view, "isShowing", false)
        }

        // ---- pickers ----

        function test_the_add_picker_reveals_250_friends_over_three_pages() {
            var friends = members(100, 350)
            contactsManagerproxy.setRows(friends)
            var window = createTemporaryObject(membersWindowComponent, root)
            window.addMembers()
            tryCompare(window, "visible", true)
            var picker = findChild(window.backgroundObject, "membersPicker")
            compare(contactsManager.calls[0], "resetAllAddState(true)")
            tryCompare(contactsManager, "calls", ["resetAllAddState(true)", "checkMoreMembers(7@group.vorda.test)"])
            compare(picker.revealedRows, 1)
            verify(picker.placeholderShown)
            for (var page = 1; page <= 3; ++page) {
                contactsManager.checkMoreMembersResult(0)
                compare(picker.revealedRows, page * 100)
                compare(contactsManager.calls.filter(function(c) { return c.indexOf("checkMore") === 0 }).length,
                        page + 1)
            }
            tryCompare(picker, "placeholderShown", false)
            var list = findChild(picker, "candidateList")
            var shown = 0
            for (var i = 0; i < friends.length; ++i) {
                if (i < picker.revealedRows && !picker.rowHidden(friends[i].account))
                    ++shown
            }
            compare(shown, 250)
            window.close()
        }

        function test_a_failed_member_check_lifts_the_placeholder_and_warns() {
            contactsManagerproxy.setRows(members(100, 110))
            var window = createTemporaryObject(membersWindowComponent, root)
            window.addMembers()
            tryCompare(window, "visible", true)
            var picker = findChild(window.backgroundObject, "membersPicker")
            contactsManager.checkMoreMembersResult(9999)
            verify(!picker.placeholderShown)
            compare(findChild(window.backgroundObject, "toast").text, HTr.operationFailed)
            window.close()
        }

        // A refused request leaves no row marked that is not chosen.
        function test_a_refused_request_clears_the_choice_and_its_marks_data() {
            return [
                { tag: "create", failure: HTr.createGroupFailed, rows: contactsManagerproxy,
                  open: function(w) { w.createGroup("") },
                  refuse: function() { groupManager.createGroupResult(1, "", "", "", 1, "") } },
                { tag: "delete", failure: HTr.delGroupMembersFailed, rows: groupMemberManager,
                  open: function(w) { w.deleteMembers() },
                  refuse: function() {
                      hGlobal.agreedToDeleteGroupMembers(false)
                      compare(groupManager.callsOf("deleteGroupMember").length, 1)
                      groupManager.delGroupMemResult(1)
                  } }
            ]
        }
        function test_a_refused_request_clears_the_choice_and_its_marks(data) {
            data.rows.setRows(members(100, 104))
            var window = createTemporaryObject(membersWindowComponent, root)
            data.open(window)
            tryCompare(window, "visible", true)
            var picker = findChild(window.backgroundObject, "membersPicker")
            picker.toggle(data.rows.row(1), false)
            picker.toggle(data.rows.row(2), false)
            findChild(picker, "finishButton").clicked()
            data.refuse()
            verify(!picker.finishing)
            compare(picker.chosenCount, 0)
            for (var i = 0; i < 4; ++i)
                verify(!data.rows.row(i).selected, "row " + i)
            compare(findChild(window.backgroundObject, "toast").text, data.failure)
            verify(window.visible)
            window.close()
        }

        // After a failed add every contact is marked as a member again, so
        // the picker closes and the main window's box tells the failure.
        function test_a_failed_add_closes_the_picker_and_tells_the_box() {
            contactsManagerproxy.setRows(members(100, 104))
            var window = createTemporaryObject(membersWindowComponent, root)
            window.addMembers()
            tryCompare(window, "visible", true)
            contactsManager.checkMoreMembersResult(0)
            var picker = findChild(window.backgroundObject, "membersPicker")
            picker.toggle(contactsManagerproxy.row(1), false)
            findChild(picker, "finishButton").clicked()
            compare(groupManager.callsOf("addGroupMembers"), ["addGroupMembers(7@group.vorda.test,101@vorda.test)"])
            contactsManager.calls = []
            groupManager.addGroupMemResult(1, 0, 0, "")
            verify(!window.visible)
            compare(addFailures.count, 1)
            compare(addFailures.signalArguments[0][0], HTr.operationFailed)
            compare(contactsManager.calls[0], "resetAllAddState(true)")
            verify(!contactsManagerproxy.row(1).selected)
        }

        // Closing any members window marks every friend as a member; a new
        // group's window opened after it offers every friend again.
        function test_a_new_group_offers_every_friend_after_another_window_closed() {
            contactsManagerproxy.setRows(members(100, 104))
            var window = createTemporaryObject(membersWindowComponent, root)
            window.addMembers()
            tryCompare(window, "visible", true)
            window.close()
            contactsManager.calls = []
            window.createGroup("")
            tryCompare(window, "visible", true)
            compare(contactsManager.calls.filter(function(c) { return c.indexOf("resetAllAddState") === 0 }),
                    ["resetAllAddState(false)"])
            window.close()
        }

        function test_a_group_from_a_chat_includes_the_hidden_partner_first() {
            contactsManagerproxy.setRows(members(100, 104))
            var window = createTemporaryObject(membersWindowComponent, root)
            window.createGroup("101@vorda.test")
            tryCompare(window, "visible", true)
            var picker = findChild(window.backgroundObject, "membersPicker")
            verify(picker.rowHidden("101@vorda.test"))
            picker.toggle(contactsManagerproxy.row(2), false)
            var button = findChild(picker, "finishButton")
            verify(button.enabled)
            button.clicked()
            verify(picker.finishing)
            verify(["群聊", "群組", "Group", "그룹"].indexOf(window.defaultGroupName()) >= 0)
            compare(groupManager.callsOf("createGroup"),
                    ["createGroup(," + window.defaultGroupName() + ",0,101@vorda.test|102@vorda.test)"])
            groupManager.createGroupResult(9999, "", "", "", -1, "")
            verify(!picker.finishing)
            window.close()
        }

        function test_a_failed_manager_request_gives_the_button_back() {
            groupMemberManager.setRows(members(10, 14))
            var window = createTemporaryObject(managersWindowComponent, root)
            window.addManagers(2)
            tryCompare(window, "visible", true)
            var picker = findChild(window.backgroundObject, "managersPicker")
            picker.toggle(groupMemberManager.row(0), false)
            findChild(picker, "finishButton").clicked()
            verify(picker.finishing)
            compare(groupManager.callsOf("addGroupAdmins"), ["addGroupAdmins(7@group.vorda.test,10@vorda.test)"])
            groupManager.addGroupAdminsResult(9999)
            verify(!picker.finishing)
            verify(findChild(picker, "finishButton").enabled)
            compare(findChild(window.backgroundObject, "toast").text, HTr.addGroupManagersFailed)
            window.close()
        }

        // The managers are listed anew while the remove picker shows them
        // (the drawer reloads after a change of the managers): the rows that
        // go, their objects deleted first, leave no error behind.
        function test_the_remove_picker_follows_a_managers_list_made_anew() {
            groupAdminManager.setRows([member(1), member(2)])
            var window = createTemporaryObject(managersWindowComponent, root)
            window.deleteManagers()
            tryCompare(window, "visible", true)
            var picker = findChild(window.backgroundObject, "managersPicker")
            tryVerify(function() { return findChild(picker, "candidate_2@vorda.test") !== null })
            groupAdminManager.setRows([member(3)])
            tryVerify(function() { return findChild(picker, "candidate_3@vorda.test") !== null })
            compare(findChild(picker, "candidate_1@vorda.test"), null)
            window.close()
        }

        // One choice past the limit raises the limit alert and hides the
        // picker; only its own reshow brings it back, with its choice kept.
        function test_one_choice_past_the_limit_hides_the_picker_until_its_reshow_data() {
            return [
                { tag: "a fifth manager", component: managersWindowComponent, picker: "managersPicker",
                  spy: managerLimits, selectable: 1,
                  reshow: function() { hGlobal.reshowAddGroupManagerSelectPopupWindow() },
                  otherReshow: function() { hGlobal.reshowCrossGroupRemovalDuplicateMembersPopupWindow() },
                  open: function(w) {
                      groupMemberManager.setRows(members(10, 14))
                      w.addManagers(4)
                      return groupMemberManager
                  } },
                { tag: "an eleventh bound group", component: duplicatesWindowComponent, picker: "duplicatesPicker",
                  spy: bindingLimits, selectable: 10,
                  reshow: function() { hGlobal.reshowCrossGroupRemovalDuplicateMembersPopupWindow() },
                  otherReshow: function() { hGlobal.reshowAddGroupManagerSelectPopupWindow() },
                  open: function(w) {
                      var rows = []
                      var bound = []
                      for (var i = 0; i < 11; ++i) {
                          var id = (20 + i) + "@group.vorda.test"
                          rows.push({ groupid: id, groupname: "Group " + i, grouplogo: "", title: 0,
                                      selected: false, added: i >= 2 })
                          if (i >= 2)
                              bound.push({ id: id, name: "Group " + i, logo: "", title: 0 })
                      }
                      groupManagerproxy.setRows(rows)
                      w.open("7@group.vorda.test")
                      groupManager.getDeduplicateResult(JSON.stringify(bound))
                      return groupManagerproxy
                  } }
            ]
        }
        function test_one_choice_past_the_limit_hides_the_picker_until_its_reshow(data) {
            var window = createTemporaryObject(data.component, root)
            var candidates = data.open(window)
            tryCompare(window, "visible", true)
            var picker = findChild(window.backgroundObject, data.picker)
            var before = picker.accounts()
            picker.toggle(candidates.row(0), false)
            var chosen = picker.accounts()
            compare(chosen.length, before.length + 1)
            picker.toggle(candidates.row(1), false)
            compare(picker.accounts(), chosen)
            verify(!candidates.row(1).selected)
            compare(data.spy.count, 1)
            compare(data.spy.signalArguments[0][0], data.selectable)
            tryCompare(window, "visible", false)
            data.otherReshow()
            verify(!window.visible)
            groupManager.calls = []
            data.reshow()
            tryCompare(window, "visible", true)
            compare(picker.accounts(), chosen)
            compare(groupManager.callsOf("resetAllGroupsAdded"), [])
            compare(groupManager.callsOf("getDeduplicate"), [])
            window.close()
        }

        // ---- a failed request gives every window its button back ----

        function test_a_transport_failure_gives_each_window_its_button_back_data() {
            return [
                { tag: "transfer", component: transferWindowComponent, fail: function() { groupManager.transferGroupResult(9999) },
                  start: function(w) {
                      w.show()
                      w.choose("11@vorda.test")
                      findChild(w.backgroundObject, "transferOkButton").clicked()
                      compare(groupManager.callsOf("transferGroup"), ["transferGroup(7@group.vorda.test,11@vorda.test)"])
                      return function() { return w.finishing }
                  }, failure: HTr.transferGroupFailed },
                { tag: "duplicates", component: duplicatesWindowComponent,
                  fail: function() { groupManager.setGroupInfoError("", 9999) },
                  start: function(w) {
                      w.open("7@group.vorda.test")
                      groupManager.getDeduplicateResult(JSON.stringify([{ id: "8@group.vorda.test", name: "Eight", logo: "", title: 0 }]))
                      var picker = findChild(w.backgroundObject, "duplicatesPicker")
                      findChild(picker, "finishButton").clicked()
                      return function() { return picker.finishing }
                  }, failure: HTr.operationFailed },
                { tag: "inactive members", component: inactiveWindowComponent,
                  fail: function() { groupManager.setGroupInfoError("", 9999) },
                  start: function(w) {
                      w.show()
                      w.chooseDays(7)
                      return function() { return w.waiting }
                  }, failure: HTr.operationFailed }
            ]
        }
        function test_a_transport_failure_gives_each_window_its_button_back(data) {
            var window = createTemporaryObject(data.component, root)
            var waiting = data.start(window)
            tryCompare(window, "visible", true)
            verify(waiting())
            data.fail()
            verify(!waiting())
            compare(findChild(window.backgroundObject, "toast").text, data.failure)
            window.close()
        }

        // ---- the popups' edge cases ----

        function test_the_duplicates_button_unbinds_once_every_binding_is_removed() {
            var window = createTemporaryObject(duplicatesWindowComponent, root)
            window.open("7@group.vorda.test")
            tryCompare(window, "visible", true)
            compare(groupManager.callsOf("getDeduplicate"), ["getDeduplicate(7@group.vorda.test)"])
            groupManager.getDeduplicateResult(JSON.stringify([{ id: "8@group.vorda.test", name: "Eight", logo: "", title: 0 },
                                                              { id: "9@group.vorda.test", name: "Nine", logo: "", title: 1 }]))
            compare(window.initSelectedCount, 2)
            compare(groupManager.callsOf("setGroupAdded"), ["setGroupAdded(8@group.vorda.test,true)",
                                                            "setGroupAdded(9@group.vorda.test,true)"])
            var picker = findChild(window.backgroundObject, "duplicatesPicker")
            var button = findChild(picker, "finishButton")
            compare(button.text, HTr.deduplicate)
            picker.removeChosen("8@group.vorda.test")
            picker.removeChosen("9@group.vorda.test")
            compare(button.text, HTr.unbind)
            verify(button.enabled)
            button.clicked()
            compare(groupManager.callsOf("deduplicate"), ["deduplicate(7@group.vorda.test,)"])
            window.close()
        }

        function test_the_inactive_grid_never_offers_the_user_the_owner_or_a_manager() {
            var window = createTemporaryObject(inactiveWindowComponent, root)
            window.show()
            tryCompare(window, "visible", true)
            window.chooseDays(30)
            compare(groupManager.callsOf("getInactiveMembers"), ["getInactiveMembers(7@group.vorda.test,30,40,0)"])
            var users = [{ account: hConfig.currentAccount, name: "me" }, { account: "1@vorda.test", name: "owner" },
                         { account: "2@vorda.test", name: "manager" }, { account: "11@vorda.test", name: "<b>idle</b>" }]
            groupManager.getInactiveMembersResult(JSON.stringify({ user: users }), 0)
            compare(window.chosen, ["11@vorda.test"])
            verify(!findChild(window.backgroundObject, "changeBatchButton").visible)
            var confirm = findChild(window.backgroundObject, "confirmRemoveButton")
            compare(confirm.text, HTr.confirmRemove(1))
            hGlobal.agreedToRemoveInactive()
            compare(groupManager.callsOf("deleteGroupMember"), ["deleteGroupMember(7@group.vorda.test,11@vorda.test)"])
            groupManager.getInactiveMembersResult(JSON.stringify({ user: [] }), 0)
            compare(findChild(window.backgroundObject, "inactiveEmptyText").text, HTr.filterMembersVeryActive)
            window.close()
        }

        // A mute holds plain members only: whether the owner or a manager
        // opens the mute picker, it offers the plain members, in its list and
        // among the search hits, never the user, the owner or a manager.
        function test_the_mute_picker_offers_plain_members_only_data() {
            var me = hConfig.currentAccount
            return [
                { tag: "the owner", owner: me, admins: "1@vorda.test,2@vorda.test",
                  offered: ["11@vorda.test", "12@vorda.test"] },
                { tag: "a manager", owner: "1@vorda.test", admins: "2@vorda.test," + me,
                  offered: ["11@vorda.test", "12@vorda.test"] },
                { tag: "the owner of a group without managers", owner: me, admins: "",
                  offered: ["11@vorda.test", "12@vorda.test", "1@vorda.test", "2@vorda.test"] }
            ]
        }
        function test_the_mute_picker_offers_plain_members_only(data) {
            groupManager.owner = data.owner
            groupManager.admins = data.admins
            var rows = [member(1), member(2), member(11), member(12)]
            var own = member(0)
            own.account = hConfig.currentAccount
            rows.push(own)
            groupMemberManager.setRows(rows)
            atSearchUserManager.setRows(rows)
            var window = createTemporaryObject(banWindowComponent, root)
            window.show()
            tryCompare(window, "visible", true)
            var picker = findChild(window.backgroundObject, "banPicker")
            var shown = function(listName) {
                var list = findChild(picker, listName)
                var accounts = []
                for (var i = 0; i < list.contentItem.children.length; ++i) {
                    var row = list.contentItem.children[i]
                    if (row.visible && row.objectName.indexOf("candidate_") === 0)
                        accounts.push(row.objectName.slice("candidate_".length))
                }
                return accounts.sort()
            }
            tryCompare(findChild(picker, "candidateList"), "count", rows.length)
            compare(shown("candidateList"), data.offered)
            findChild(picker, "pickerMemberSearch").text = "Member"
            tryCompare(findChild(picker, "hitList"), "count", rows.length)
            compare(shown("hitList"), data.offered)
            window.close()
        }

        // The main window's box hides every shown window while it asks; the
        // window that asked keeps its choice and acts on the answer.
        function test_a_window_hidden_by_the_box_acts_on_its_answer_data() {
            return [
                { tag: "inactive members", expected: "deleteGroupMember(7@group.vorda.test,11@vorda.test)",
                  open: function() {
                      var window = createTemporaryObject(inactiveWindowComponent, root)
                      window.show()
                      tryCompare(window, "visible", true)
                      window.chooseDays(30)
                      groupManager.getInactiveMembersResult(JSON.stringify({ user: [{ account: "11@vorda.test" }] }), 0)
                      findChild(window.backgroundObject, "confirmRemoveButton").clicked()
                      return window
                  },
                  agree: function() { hGlobal.agreedToRemoveInactive() } },
                { tag: "members to remove", expected: "deleteGroupMember(7@group.vorda.test,11@vorda.test)",
                  open: function() {
                      groupMemberManager.setRows(members(10, 14))
                      var window = createTemporaryObject(membersWindowComponent, root)
                      window.deleteMembers()
                      tryCompare(window, "visible", true)
                      var picker = findChild(window.backgroundObject, "membersPicker")
                      picker.toggle(groupMemberManager.row(1), false)
                      findChild(picker, "finishButton").clicked()
                      return window
                  },
                  agree: function() { hGlobal.agreedToDeleteGroupMembers(false) } }
            ]
        }
        function test_a_window_hidden_by_the_box_acts_on_its_answer(data) {
            var window = data.open()
            hGlobal.alertMessageShowing = true
            tryCompare(window, "visible", false)
            data.agree()
            hGlobal.alertMessageShowing = false
            tryCompare(window, "visible", true)
            compare(groupManager.callsOf("deleteGroupMember"), [data.expected])
            window.close()
        }

        function test_a_transfer_chooses_exactly_one_member() {
            groupAdminManager.setRows([member(1), member(2)])
            var window = createTemporaryObject(transferWindowComponent, root)
            window.show()
            tryCompare(window, "visible", true)
            var ok = findChild(window.backgroundObject, "transferOkButton")
            verify(!ok.enabled)
            window.choose("11@vorda.test")
            window.choose("12@vorda.test")
            compare(window.chosenAccount, "12@vorda.test")
            window.choose("12@vorda.test")
            verify(!ok.enabled)
            window.choose("11@vorda.test")
            verify(ok.enabled)
            window.close()
        }

        // The member pages list the owner and the managers too: each person
        // is offered once (the managers in the header), the owner never.
        function test_a_transfer_offers_each_member_once() {
            groupAdminManager.setRows([member(1), member(2)])
            groupMemberManager.setRows([member(1), member(11), member(2), member(12)])
            var window = createTemporaryObject(transferWindowComponent, root)
            window.show()
            tryCompare(window, "visible", true)
            var list = findChild(window.backgroundObject, "transferList")
            var shown = function() {
                var names = []
                var visit = function(item) {
                    if (!item.visible)
                        return
                    if (item.objectName.indexOf("transferRow_") === 0)
                        names.push(item.objectName.slice("transferRow_".length))
                    for (var i = 0; i < item.children.length; ++i)
                        visit(item.children[i])
                }
                visit(list.contentItem)
                return names.sort()
            }
            tryCompare(list, "count", 4)
            compare(shown(), ["11@vorda.test", "12@vorda.test", "2@vorda.test"])
            window.close()
        }

        function test_contacts_already_in_the_group_cannot_be_chosen() {
            var rows = members(100, 103)
            rows[1].added = true
            contactsManagerproxy.setRows(rows)
            var window = createTemporaryObject(membersWindowComponent, root)
            window.addMembers()
            tryCompare(window, "visible", true)
            var picker = findChild(window.backgroundObject, "membersPicker")
            picker.toggle(contactsManagerproxy.row(1), false)
            compare(picker.chosenCount, 0)
            verify(!findChild(picker, "finishButton").enabled)
            picker.toggle(contactsManagerproxy.row(0), false)
            compare(picker.chosenCount, 1)
            verify(contactsManagerproxy.row(0).selected)
            picker.removeChosen("100@vorda.test")
            verify(!contactsManagerproxy.row(0).selected)
            window.close()
            compare(contactsManager.calls[contactsManager.calls.length - 1], "resetAllAddState(true)")
        }


        // ---- cards, the ban list and the sync strip ----

        function test_a_member_in_a_chat_banning_group_gets_the_tip_instead_of_a_card() {
            groupManager.isOwner = false
            groupManager.chatBanned = true
            openLoaded(members(10, 12))
            var cell = part(drawer, "member_10@vorda.test")
            compare(cell.openCardAt(Qt.point(0, 0)), null)
            compare(warnings, [HTr.bannedSingleChatTip])
        }

        function test_allowing_a_searched_member_removes_him_from_the_hits_at_once() {
            openLoaded(members(10, 12))
            var banList = part(drawer, "groupBanListDrawer")
            var search = part(banList, "banSearchBar")
            search.text = "ann"
            atSearchUserManager.clearCalls()
            groupSingleUserBanManager.clearCalls()
            banList.allow("11@vorda.test")
            compare(atSearchUserManager.calls, ["removeData([11@vorda.test])"])
            compare(groupSingleUserBanManager.calls, ["setUsersBan(7@group.vorda.test,11@vorda.test,false)"])
            search.reset()
        }

        function test_the_sync_strip_shows_at_most_fifty_targets() {
            var contacts = []
            for (var i = 0; i < 40; ++i)
                contacts.push((20000 + i) + "@vorda.test")
            var groups = []
            for (var j = 0; j < 11; ++j)
                groups.push(j + "@group.vorda.test")
            contactsManager.syncContacts = contacts
            groupManager.syncGroups = groups
            var bar = createTemporaryObject(liveBarComponent, root)
            contactsManager.isSyncAccountsChanged()
            verify(!bar.living)
            groupManager.isSyncAccountsChanged()
            verify(bar.living)
            verify(bar.canShrink)
            var model = findChild(bar, "livingListModel")
            compare(model.count, 50)
            compare(model.get(0).sAccount, "20000@vorda.test")
            compare(model.get(49).sAccount, "9@group.vorda.test")
            contactsManager.syncContacts = []
            groupManager.syncGroups = []
        }

        // ---- the raw command editor ----

        function test_the_raw_command_editor_is_absent_from_the_default_build() {
            verify(!hGlobal.isTestEnvironment)
            var window = createTemporaryObject(commandWindowComponent, root)
            window.show()
            tryCompare(window, "visible", false)
            window.finish()
            compare(groupManager.callsOf("testGroupCommand"), [])
        }
    }
}
