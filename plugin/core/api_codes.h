// Request codes (answers carry the request's code and dialog id) and event
// codes of the callback.
#pragma once

// Requests.
constexpr int _REQUEST_SYNC_FRIENDLIST = 100;  // internal, never answered to the host
// Internal, never answered: the friend notice after a first message between
// two accounts (argument 1 the recipient, argument 2 the sender).
constexpr int kRequestUpdateFriend = 101;
// Requests and events share the one int TAPIPacket::code, so a new value must differ from those in
// both lists: from here requests run from 200101 to 200501, clear of the events' 100001 to 100032.
constexpr int _REQUEST_HTTP_SENDGET = 200101;
constexpr int _REQUEST_HTTP_SENDPOST = 200102;
constexpr int _REQUEST_HTTP_UPLOADFILE = 200103;
constexpr int _REQUEST_HTTP_DOWNFILE = 200104;
constexpr int _REQUEST_HTTP_UPLOADDUMP = 200105;
constexpr int _REQUEST_HTTP_SENDMSGIM = 200201;
constexpr int _REQUEST_HTTP_SENDMSGFILE = 200202;
// 200203 is not assigned in this list, so a value can't be worked out by counting lines.
constexpr int _REQUEST_HTTP_REVOKEMSG = 200204;
constexpr int _REQUEST_READMSG = 200205;
constexpr int _REQUEST_OSS_UPLOAD = 200206;
constexpr int _REQUEST_PROMPTMSG = 200207;
constexpr int _REQUEST_LASTREAD = 200208;
constexpr int _REQUEST_OSS_DOWNLOAD = 200209;
// The hundreds digit opens a new block here, which lets the 2002xx codes grow past 200209 without
// renumbering those below.
constexpr int _REQUEST_HTTP_GROUPCOMMAND = 200301;
constexpr int _REQUEST_HTTP_USERCOMMAND = 200302;
constexpr int _REQUEST_GETHISTORY = 200401;
constexpr int _REQUEST_HTTP_GETSPECIALMSG = 200402;
constexpr int _REQUEST_DELETE_REMOTE = 200403;
constexpr int _REQUEST_VOICECALL = 200501;

// Events.
constexpr int _EVENT_WORKER_STARTED = 100001;
// MakeEventPacket puts an event's value in code and leaves status, dialog id and text to their own
// fields. The constants are compiled into each file that includes them, so code built with an old
// value keeps it until rebuilt.
constexpr int _EVENT_REPORT_SENDFILEPROGRESS = 100002;
constexpr int _EVENT_REPORT_GETFILEPROGRESS = 100003;
constexpr int _EVENT_LOGIN_SUCCESS = 100004;
constexpr int _EVENT_LOGIN_FAIL = 100005;
constexpr int _EVENT_RELOGIN_SUCCESS = 100006;
constexpr int _EVENT_RELOGIN_FAIL = 100007;
constexpr int _EVENT_COME_IMMESSAGE = 100008;
constexpr int _EVENT_COME_GROUPNOTIFY = 100009;
constexpr int _EVENT_REPORT_FRIENDNOTIFY = 100010;
constexpr int _EVENT_COME_HISTORYIM = 100011;
constexpr int _EVENT_RECV_KICKOUT = 100012;
constexpr int _EVENT_COME_FINISHIMHISTORY = 100013;
// The sequence skips 100014 here.
constexpr int _EVENT_QRLOGIN_RESULT = 100015;
constexpr int _EVENT_GROUPLIST_SYNCED = 100016;
constexpr int _EVENT_GROUPS_COUNTED = 100017;
constexpr int _EVENT_REPORT_JLHB = 100018;
constexpr int _EVENT_REPORT_SYSKICKOUT = 100019;
constexpr int _EVENT_FIRST_GROUPLIST_SYNC = 100020;
constexpr int _EVENT_REPORT_UPDATEMYDETAIL = 100021;
constexpr int _EVENT_REPORT_UPDATEUSERDETAIL = 100022;
constexpr int _EVENT_MOMENTS_NOTICE = 100023;
constexpr int _EVENT_PROMPT_MESSAGE = 100024;
constexpr int _EVENT_COM_MAXREADED = 100025;
constexpr int _EVENT_ACTIVITY_NOTICE = 100026;
constexpr int _EVENT_REPORT_MODIFYTOP = 100027;
constexpr int _EVENT_VOICECALL_SIGNAL = 100028;
constexpr int _EVENT_REPORT_INVITEFRIEND = 100029;
// 100030 is likewise unassigned, between 100029 and 100031.
constexpr int _EVENT_REPORT_DELETEFRIEND = 100031;
constexpr int _EVENT_REPORT_SYNCMESSAGE = 100032;
