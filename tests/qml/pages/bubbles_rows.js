// The rows of a fixture conversation: one message of every kind and state,
// own and received, in the shape the open conversation's model gives them.
// pictures names four local pictures (wide, landscape, small, tall); with a
// count, that many rows, the kinds repeated in turn.
.import HGlobal 1.0 as G

function rows(pictures, count) {
    var T = G.HMessageType
    var D = G.HDownloadState
    var S = G.HSendstate
    var now = new Date()
    var stamp = function(minutesAgo) {
        return Qt.formatDateTime(new Date(now.getTime() - minutesAgo * 60000), "yyyy-MM-dd hh:mm:ss")
    }
    var id = 0
    var make = function(own, fields) {
        var row = { id: ++id, msgtype: T.Message, sendflag: own ? G.HSendflag.Send : G.HSendflag.Receive,
                    sendstate: S.SendSuccessed, revokeflag: 0, showTime: false, sendtime: stamp(1),
                    content: "", remark: "", translation: "", audioText: "", seconds: 0, playflag: 0,
                    selected: false, fromuser: own ? "me" : "mia", name: own ? "Me" : "Mia",
                    icon: "", authType: 0, crownType: 0, champflag: 0, isOwner: false, isAdmin: false,
                    localpath: "", orilocalpath: "", fileurl: "", fileName: "", fileSize: "", width: 0,
                    height: 0, downloadState: D.Downloaded, oriDownloadState: D.Downloaded, progress: 0 }
        for (var key in fields)
            row[key] = fields[key]
        return row
    }
    var share = function(type, fields) {
        var card = { type: type, title: "Markets open higher as the week starts",
                     summary: "A short summary of the shared page", url: "http://127.0.0.1/x?y=1" }
        for (var key in fields)
            card[key] = fields[key]
        return { msgtype: T.Share, content: JSON.stringify(card) }
    }
    var transfer = function(state) {
        return { msgtype: T.Transfer, remark: JSON.stringify({ transferurl: encodeURIComponent(
            "vorda://transfer?id=t" + state + "&total=25&moneyname=USD&state=" + state) }) }
    }
    var kinds = [
        make(false, { msgtype: T.GroupNotify, content: "Mia invited Leo to the group", showTime: true, sendtime: stamp(60 * 24 * 400) }),
        make(false, { content: "Hello! Are we still meeting at www.example.org tomorrow? [smile]", isOwner: true, showTime: true, sendtime: stamp(60 * 30) }),
        make(true, { content: "Yes, see you at ten." }),
        make(true, { content: "This one is still on its way", sendstate: S.Sending }),
        make(true, { content: "This one failed", sendstate: S.SendFailed }),
        make(false, { content: "<img src=http://127.0.0.1:9/x.png> stays text", isAdmin: true, translation: "<b>also text</b>" }),
        make(false, { msgtype: T.Picture, localpath: pictures.wide, width: 1000, height: 100 }),
        make(true, { msgtype: T.Picture, localpath: pictures.landscape, width: 1000, height: 500 }),
        make(false, { msgtype: T.Picture, localpath: pictures.small, width: 100, height: 100, downloadState: D.DownloadFailed }),
        make(true, { msgtype: T.Picture, localpath: pictures.tall, width: 300, height: 900, sendstate: S.Sending }),
        make(false, { msgtype: T.Audio, seconds: 1 }),
        make(true, { msgtype: T.Audio, seconds: 95 }),
        make(false, { msgtype: T.Audio, seconds: 4, downloadState: D.DownloadFailed }),
        make(false, { msgtype: T.Audio, seconds: 6, audioText: "Running ten minutes late, order for me please" }),
        make(true, { msgtype: T.Audio, seconds: 3, audioText: "On my way", translation: "En camino" }),
        make(false, { msgtype: T.File, fileName: "quarterly report.pdf", fileSize: "1.2 MB", localpath: "/tmp/quarterly report.pdf" }),
        make(false, { msgtype: T.File, fileName: "install.sh", fileSize: "2 KB", downloadState: D.DownloadNone }),
        make(false, { msgtype: T.File, fileName: "movie.mp4", fileSize: "80 MB", downloadState: D.Downloading, progress: 400 }),
        make(true, { msgtype: T.File, fileName: "notes.txt", fileSize: "3 KB", sendstate: S.Sending, progress: 700 }),
        make(false, { msgtype: T.Video, localpath: pictures.landscape, width: 1000, height: 500, oriDownloadState: D.Downloading, progress: 300 }),
        make(true, { msgtype: T.Video, localpath: pictures.small, width: 100, height: 100 }),
        make(false, { msgtype: T.HLocation, localpath: pictures.landscape, width: 1000, height: 500,
                      remark: JSON.stringify({ titleName: "Central Station", title: "1 Station Square", longitude: 1, latitude: 2 }) }),
        make(false, { msgtype: T.Gif, content: "gif_2_weixiao" }),
        make(false, { msgtype: T.KLine, coin: "BTC", close: 43210.129, amount: 1234.5, high: 44000, low: 42000.444 }),
        make(false, { msgtype: T.Red, content: "" }),
        make(true, { msgtype: T.Red, remark: JSON.stringify({ redtype: 2 }) }),
        make(true, transfer(0)),
        make(false, transfer(1)),
        make(false, { msgtype: T.HExchange, remark: JSON.stringify({ tototal: 10, tomoney: "USD", frommoney: "EUR", status: 1 }) }),
        make(false, share(G.HShareType.News)),
        make(true, share(G.HShareType.Agency)),
        make(false, share(G.HShareType.Activity)),
        make(true, share(G.HShareType.Circle)),
        make(false, share(G.HShareType.External)),
        make(false, share(G.HShareType.Product, { skuName: "Travel mug, steel, 350 ml", price: "12.5", coinName: "USD" })),
        make(false, share(G.HShareType.Author)),
        make(true, share(G.HShareType.Quickly)),
        make(false, share(G.HShareType.Project, { cnName: "Alpha", tags: ["defi", "layer 2"], currentPrice: "1.25",
                                                 increase: "-0.05", increasePercent: "-3.8", todayHigh: "1.31" })),
        make(false, share(G.HShareType.VordaCard, { account: "leo", name: "Leo", vordaChatId: "100234" })),
        make(false, share(42)),
        make(true, { msgtype: 99 }),
        make(true, { revokeflag: 1, remark: "You recalled a message", sendtime: stamp(1) }),
        make(false, { revokeflag: 1, remark: "Mia recalled a message" })
    ]
    if (count === undefined)
        return kinds
    // More rows: the kinds again and again, each with an id of its own.
    var all = []
    for (var i = 0; i < count; ++i) {
        var copy = {}
        for (var key in kinds[i % kinds.length])
            copy[key] = kinds[i % kinds.length][key]
        copy.id = i + 1
        all.push(copy)
    }
    return all
}
