import QtQuick 2.9
import "../translator"

// An expanding list footer: shows 200 more rows per click until all are
// shown, then collapses to normalShowCount. While rows are still to be
// fetched it asks the owner (loadMoreMembers) instead.
HLoadingMoreButtonBase {
    id: loadingMoreButton

    property int fromid: 0
    property bool loadFinished: false
    property bool hasInit: false

    readonly property int pageSize: 200

    function reset() {
        hasInit = false
    }
    function seeMoreOrLess() {
        if (currentMaxShowCount === normalShowCount)
            currentMaxShowCount = Math.min(allMemberCount, pageSize)
        else if (currentMaxShowCount === allMemberCount)
            currentMaxShowCount = normalShowCount
        else if (allMemberCount > currentMaxShowCount)
            currentMaxShowCount = Math.min(currentMaxShowCount + pageSize, allMemberCount)
    }
    function collectMoreMembers() {
        currentMaxShowCount = normalShowCount
    }

    text: allMemberCount > currentMaxShowCount ? HTr.loadMore : HTr.collectMore
    onClicked: {
        forceActiveFocus()
        if (allMemberCount > currentMaxShowCount) {
            if (!loadFinished)
                loadMoreMembers()
            else
                seeMoreOrLess()
        } else {
            collectMoreMembers()
        }
    }
}
