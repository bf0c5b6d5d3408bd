import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// A shared product: its name and price.
HMessageShareCard {
    objectName: "HMessageShareProduct"
    kind: "product"
    fromText: HTr.product
    fromIcon: "qrc:/images/share_message/product_from.png"
    titleText.text: field("skuName")
    titleText.font.pixelSize: 12
    titleText.height: 34
    summaryText.font.pixelSize: 13
    summaryText.font.weight: Font.Medium
    summaryText.color: "#F7334B"
    summaryText.text: field("price") + " " + field("coinName")
    onLeftClicked: hGlobal.showShareNewsPopupWindow(field("url"), HShareType.Product)
}
