import QtQuick 2.9

TextInput {
    signal enterFinished()
    signal toDelPrevious()
    signal toDelNext()
    signal returnPressed()
}
