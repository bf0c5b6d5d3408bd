import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// A shared news card.
HMessageShareCard {
    objectName: "HMessageShareNews"
    kind: "news"
    fromText: HTr.news
    fromIcon: "qrc:/images/share_message/news_from.png"
    onLeftClicked: hGlobal.showShareNewsPopupWindow(urlBeforeQuery(), HShareType.News)
}
