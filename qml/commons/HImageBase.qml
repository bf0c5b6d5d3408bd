import QtQuick 2.9

// The base of every picture.
Image {
    objectName: "HImageBase"
    mipmap: true
}
