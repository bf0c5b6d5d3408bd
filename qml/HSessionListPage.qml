import QtQuick 2.9
import QtQuick.Controls 1.4
import HGlobal 1.0
import "commons"
import "component"

SplitView {
    id: sessionListPage

    property string currentAccount: ""
    property string needRemoveAccount: ""
    property int currentTotype: HToType.SingleChat
    property string currentName: " "
    property string currentIcon: " "
    property HMap draftsMap: HMap {
        signal draftsChanged()
    }
    property Item textArea: Item {}
    property Item groupSettingsDrawer: Item {
        function trigered() {}
    }
    property Item singleSettingsDrawer: Item {
        function trigered() {}
    }

    function setSessionViewToBegin() {
    }
    function getIsNotifyAccount(account) {
        return account === hGlobal.accountGroupNotify || account === hGlobal.accountOfficialNotify
                || account === hGlobal.accountSubscriptionNotify || account === hGlobal.accountVordapayNotify
    }
    function groupNotifyJsonParse(content) {
        return content
    }

    HSessionListPageLeftContainer {
        id: leftContainer
    }
}
