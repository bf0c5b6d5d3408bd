import QtQuick 2.9
import HGlobal 1.0

// The conversation column of the chat page. Until its list is built it
// only opens conversations for the page.
Item {
    id: leftContainer

    function setCurrentAccount(account, isGroup) {
        setCurrentAccountWithNameAndIconBase(account, isGroup, true, "", "", 0)
    }

    function setCurrentAccountWithNameAndIcon(account, isGroup, name, icon) {
        setCurrentAccountWithNameAndIconBase(account, isGroup, true, name, icon, 0)
    }

    function setCurrentAccountWithNameAndIconBase(account, isGroup, isFromContact, name, icon, pos) {
        currentAccount = account
        sessionManager.entrySession(account, isGroup ? HToType.GroupChat : HToType.SingleChat, isFromContact, name, icon)
        if (isGroup)
            groupManager.getGroupInfo(account)
        else
            contactsManager.getDetail(account)
    }
}
