import QtQuick 2.15
import "../commons"
import "../translator"

// The child groups of the open main group. "Unbind" enters selection mode;
// "Finished" unbinds the chosen groups from the main group.
HDialog {
    id: removeChildWindow
    objectName: "removeChildWindow"

    property int fromid: 0
    property bool loadFinished: false
    property bool isSelect: false
    readonly property bool selectedEmpty: chosen.length === 0
    property var chosen: []

    function toggle(entity) {
        var id = String(entity.groupid)
        var list = chosen.slice()
        var at = list.indexOf(id)
        if (at >= 0)
            list.splice(at, 1)
        else
            list.push(id)
        entity.selected = at < 0
        chosen = list
    }

    function finish() {
        if (!isSelect) {
            isSelect = true
            return
        }
        groupManager.releaseGroup(currentAccount, "", chosen)
        close()
    }

    width: 360
    height: 506 + tip.height + 22
    windowTitle: HTr.childGroup

    onVisibleChanged: {
        if (visible) {
            chosen = []
            childList.model = groupChildManagerProxy
            return
        }
        for (var i = 0; i < chosen.length; ++i)
            groupChildManager.updateSelected(chosen[i], false)
        chosen = []
        isSelect = false
        groupChildManagerProxy.startFilter("")
        searchBar.clear()
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onGetChildGroupsResult(result, endid) {
            if (result !== 0)
                return
            removeChildWindow.fromid = endid
            removeChildWindow.loadFinished = endid === 0
        }
        function onReleaseResult(result) {
            if (result === 1)
                hGlobal.releaseChildGroupSuccessed()
            else
                hGlobal.releaseChildGroupFaild()
        }
    }

    Item {
        id: content
        parent: backgroundObject
        anchors.fill: parent

        HSearchBar {
            id: searchBar
            objectName: "childSearchBar"
            y: windowTitleHeight + 10
            x: 20
            width: parent.width - 40
            functionIsDeveloping: false
            onTextChanged: groupChildManagerProxy.startFilter(text)
        }

        ListView {
            id: childList
            objectName: "childList"
            anchors.top: searchBar.bottom
            anchors.topMargin: 10
            anchors.bottom: tip.top
            width: parent.width
            clip: true
            onAtYEndChanged: {
                if (atYEnd && count > 0 && removeChildWindow.fromid !== 0)
                    groupManager.getChildGroups(currentAccount, removeChildWindow.fromid)
            }
            delegate: Rectangle {
                id: childRow
                // The row's group; null for a moment while the model is wiped.
                readonly property QtObject entity: model.object
                function field(name, empty) {
                    return entity ? entity[name] : empty
                }
                objectName: "childRow_" + field("groupid", "")
                width: ListView.view.width
                height: 60
                color: childArea.containsMouse ? "#FAFAFA" : "#FFFFFF"
                HCheckBox {
                    id: check
                    visible: removeChildWindow.isSelect
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    checked: childRow.field("selected", false)
                }
                HRoundImage {
                    id: logo
                    anchors.left: check.visible ? check.right : parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    source: childRow.field("grouplogo", "")
                    champflag: childRow.field("title", 0) === 1 ? 1 : 0
                }
                Column {
                    anchors.left: logo.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    HText {
                        width: parent.width
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: "#333333"
                        text: childRow.field("groupname", "")
                    }
                    HText {
                        width: parent.width
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: "#8E8E93"
                        text: HTr.groupOwner + ": " + childRow.field("nick", "") + "  " + HTr.membersCount(childRow.field("membercount", 0))
                    }
                }
                MouseArea {
                    id: childArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        if (removeChildWindow.isSelect)
                            removeChildWindow.toggle(childRow.entity)
                    }
                }
            }
        }

        HText {
            id: tip
            objectName: "childTip"
            visible: childList.count > 0
            anchors.bottom: finishButton.top
            anchors.bottomMargin: 10
            x: 20
            width: parent.width - 40
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: "#8E8E93"
            text: removeChildWindow.isSelect && !removeChildWindow.selectedEmpty ? HTr.groupChildRemoveTip1
                                                                                  : HTr.groupChildRemoveTip0
        }

        HButton {
            id: finishButton
            objectName: "childFinishButton"
            visible: childList.count > 0
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 22
            anchors.horizontalCenter: parent.horizontalCenter
            width: 290
            height: 45
            enabled: !removeChildWindow.isSelect || !removeChildWindow.selectedEmpty
            text: removeChildWindow.isSelect ? HTr.finished : HTr.unbind
            onClicked: removeChildWindow.finish()
        }
    }

}
