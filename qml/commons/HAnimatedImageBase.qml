import QtQuick 2.9

AnimatedImage {
    mipmap: true
}
