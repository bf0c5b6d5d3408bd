import QtQuick 2.15
import "../commons"
import "../settings"
import "../translator"

// The member picker of an "@" typed in a group's input: a small panel at
// the caret over an area that closes it on any click outside. Its rows are
// the member search's; "All" heads them for a manager while nothing follows
// the "@".
MouseArea {
    id: atSomebody

    property bool canAtAll: false
    property bool atAllEnabled: true
    readonly property int codeItemHeight: 35
    property int codeFontPixelSize: 14
    readonly property bool headerShown: canAtAll && atAllEnabled
    readonly property alias currentIndex: list.currentIndex
    readonly property alias count: list.count

    signal acceptCurrentIndex()

    function show(posX, posY) {
        panel.x = posX
        panel.y = posY - panel.height
        if (canAtAll)
            atAllEnabled = true
        list.model = atSearchUserManager
        resetIndex()
        visible = true
    }

    function close() {
        visible = false
        list.model = null
    }

    function indexUp() {
        list.currentIndex = Math.max(canAtAll && atAllEnabled ? -1 : 0, list.currentIndex - 1)
    }

    function indexDown() {
        list.currentIndex = Math.min(list.count - 1, list.currentIndex + 1)
    }

    // Read from the two flags themselves: this runs from their change
    // handlers, maybe before headerShown follows.
    function resetIndex() {
        list.currentIndex = canAtAll && atAllEnabled ? -1 : 0
    }

    function choose(index) {
        if (index < 0) {
            if (headerShown)
                hGlobal.atSomebody(hGlobal.atAllMembers, "")
        } else {
            var row = atSearchUserManager.get(index)
            if (row)
                hGlobal.atSomebody(row.account, row.name)
        }
        close()
    }

    onCanAtAllChanged: resetIndex()
    onAtAllEnabledChanged: resetIndex()
    onAcceptCurrentIndex: choose(list.currentIndex)
    onClicked: close()

    Rectangle {
        id: panel
        objectName: "atPanel"
        width: 150
        height: 200
        visible: atSomebody.atAllEnabled || list.count > 0
        color: "#FFFFFF"
        border.color: "#E4E4E4"
        radius: 3

        MouseArea {
            anchors.fill: parent
        }

        ListView {
            id: list
            objectName: "atList"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            model: null
            boundsBehavior: Flickable.StopAtBounds
            header: atSomebody.headerShown ? allRow : null
            delegate: MemberRow {
                rowIndex: index
                name: model.modelData ? model.modelData.name : ""
                logo: model.modelData ? model.modelData.logo : ""
            }
            onCurrentIndexChanged: {
                if (currentIndex >= 0)
                    positionViewAtIndex(currentIndex, ListView.Contain)
                else
                    positionViewAtBeginning()
            }
        }

        Component {
            id: allRow
            MemberRow {
                objectName: "atAllRow"
                rowIndex: -1
                name: HTr.all
                logo: "qrc:/images/session_page/at_all_members.png"
            }
        }
    }

    component MemberRow: Rectangle {
        id: memberRow
        property int rowIndex: 0
        property string name: ""
        property string logo: ""
        objectName: "atRow_" + name
        width: list.width
        height: atSomebody.codeItemHeight
        color: list.currentIndex === rowIndex ? "#ECECEC" : "#FFFFFF"
        HRoundImage {
            id: avatar
            x: 15
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: memberRow.logo
        }
        HText {
            x: 45
            width: parent.width - 50
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: atSomebody.codeFontPixelSize
            color: "#333333"
            text: memberRow.name
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onEntered: list.currentIndex = memberRow.rowIndex
            onClicked: atSomebody.choose(memberRow.rowIndex)
        }
    }
}
