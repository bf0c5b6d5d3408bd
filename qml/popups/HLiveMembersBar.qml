import QtQuick 2.15
import HGlobal 1.0
import "../commons"
import "../translator"

// The strip of the contacts and groups marked for message sync, laid over
// the bottom of the message list: collapsed it shows four avatars, expanded
// all of them (at most hGlobal.maxLivingMembers); a hovered avatar grows,
// names itself and offers its remove mark.
Flickable {
    id: liveBar
    objectName: "liveMembersBar"

    readonly property bool living: livingListModel.count > 0
    readonly property bool canShrink: livingListModel.count > 4
    readonly property bool canFullExpand: contentWidth <= (parent ? parent.width : contentWidth)
    property bool expanding: false
    property bool hoveredMouseAreaEntered: false
    property int initCompletedValue: 0
    readonly property int collapsedCount: 4

    function rebuild() {
        livingListModel.clear()
        var max = hGlobal.maxLivingMembers
        var contacts = contactsManager.isSyncAccounts()
        for (var i = 0; i < contacts.length && livingListModel.count < max; ++i) {
            var account = contacts[i]
            livingListModel.append({ sAccount: account, nTotype: HToType.SingleChat,
                                     sLogo: contactsManager.getLogo(account), sName: contactsManager.getName(account),
                                     nChampflag: contactsManager.getChampflag(account),
                                     nCrownType: contactsManager.getCrownType(account),
                                     nAuthType: contactsManager.getAuthType(account) })
        }
        var groups = groupManager.isSyncAccounts()
        for (var j = 0; j < groups.length && livingListModel.count < max; ++j) {
            var group = groups[j]
            livingListModel.append({ sAccount: group, nTotype: HToType.GroupChat,
                                     sLogo: groupManager.getGroupIcon(group), sName: groupManager.getGroupname(group),
                                     nChampflag: 0, nCrownType: -1, nAuthType: -1 })
        }
        expanding = expanding && canShrink
    }

    function countChange() {
        initCompletedValue += 1
        if (initCompletedValue >= 2)
            rebuild()
    }

    function removeRow(index) {
        var row = livingListModel.get(index)
        if (row.nTotype === HToType.GroupChat) {
            groupManager.updateIsSync(row.sAccount, false)
            groupManager.saveIsSyncAccounts()
        } else {
            contactsManager.updateIsSync(row.sAccount, false)
            contactsManager.saveIsSyncAccounts()
        }
        livingListModel.remove(index)
    }

    function toggle() {
        expanding = !expanding
        if (!expanding)
            contentX = 0
    }

    visible: living
    height: 36
    width: expanding || !canShrink ? Math.min(avatarRow.width + 30, parent ? parent.width : avatarRow.width + 30) : 96
    contentWidth: avatarRow.width + 30
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    interactive: expanding
    clip: true

    ListModel {
        id: livingListModel
        objectName: "livingListModel"
    }

    Connections {
        target: contactsManager
        ignoreUnknownSignals: true
        function onIsSyncAccountsChanged() { liveBar.countChange() }
    }
    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onIsSyncAccountsChanged() { liveBar.countChange() }
    }

    Rectangle {
        width: liveBar.contentWidth
        height: liveBar.height
        radius: liveBar.width < (liveBar.parent ? liveBar.parent.width : 0) ? height / 2 : 0
        color: "#F2F2F2"
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: {
            var step = wheel.angleDelta.y > 0 ? -20 : 20
            liveBar.contentX = Math.max(0, Math.min(liveBar.contentWidth - liveBar.width, liveBar.contentX + step))
        }
    }

    Row {
        id: avatarRow
        x: 5
        anchors.verticalCenter: parent.verticalCenter
        spacing: liveBar.expanding ? 5 : -12
        Repeater {
            model: livingListModel
            delegate: Item {
                id: avatarCell
                objectName: "living_" + model.sAccount
                readonly property bool grown: liveBar.expanding && cellArea.containsMouse
                visible: liveBar.expanding || !liveBar.canShrink || index < liveBar.collapsedCount
                width: grown ? 56 : 26
                height: 36
                HRoundImage {
                    anchors.centerIn: parent
                    width: avatarCell.grown ? 56 : 26
                    height: width
                    source: model.sLogo
                    champflag: model.nChampflag
                    crowntype: model.nCrownType
                    authtype: model.nAuthType
                }
                HImageBase {
                    visible: !liveBar.expanding && liveBar.canShrink && index === liveBar.collapsedCount - 1
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    sourceSize: Qt.size(52, 52)
                    source: visible ? "qrc:/images/session_page/living_members_show_more.png" : ""
                }
                Rectangle {
                    visible: avatarCell.grown
                    width: 16
                    height: 16
                    radius: 8
                    color: "#CC333333"
                    HImageBase {
                        anchors.centerIn: parent
                        width: 10
                        height: 10
                        sourceSize: Qt.size(20, 20)
                        source: parent.visible ? "qrc:/images/session_page/living_remove_member.png" : ""
                    }
                }
                HToolTip {
                    visible: avatarCell.grown
                    text: model.sName
                }
                MouseArea {
                    id: cellArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: liveBar.hoveredMouseAreaEntered = true
                    onExited: liveBar.hoveredMouseAreaEntered = false
                    onClicked: {
                        if (!liveBar.expanding && liveBar.canShrink)
                            liveBar.toggle()
                        else if (avatarCell.grown && mouse.x < 30 && mouse.y < 30)
                            liveBar.removeRow(index)
                    }
                }
            }
        }
        HImageBase {
            objectName: "livingToggle"
            visible: liveBar.expanding && liveBar.canShrink
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            sourceSize: Qt.size(40, 40)
            source: visible ? "qrc:/images/session_page/living_members_collapse.png" : ""
            MouseArea {
                anchors.fill: parent
                onClicked: liveBar.toggle()
            }
        }
    }
}
