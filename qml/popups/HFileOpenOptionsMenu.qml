import QtQuick 2.9
import "../commons"
import "../translator"

// The options of a file bubble's open link: open it, or show it in its
// folder.
HMenu {
    id: fileOpenOptionsMenu
    objectName: "HFileOpenOptionsMenu"

    property var filePath: null
    signal openTriggered()
    signal openFolderTriggered()

    HMenuItem {
        objectName: "menuOpen"
        visible: true
        text: HTr.open
        height: 32
        onTriggered: {
            fileOpenOptionsMenu.close()
            globalQMLMediaPlayer.doOpenFile(fileOpenOptionsMenu.filePath)
            openTriggered()
        }
    }
    HMenuItem {
        objectName: "menuOpenFolder"
        visible: true
        text: HTr.openFolder
        height: 32
        onTriggered: {
            fileOpenOptionsMenu.close()
            if (hGlobal.fileExists(fileOpenOptionsMenu.filePath))
                hGlobal.showFileInFolder(fileOpenOptionsMenu.filePath)
            else
                hGlobal.fileIsNotExists()
            openFolderTriggered()
        }
    }
}
