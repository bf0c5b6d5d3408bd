// The library's exported boundary: the facade the program derives from, the
// request/event record, and the callback every answer and event arrives by.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/export.h"
#include "core/api_packet.h"

// (method, status, dialogID, timer, text): text is UTF-8, never null, and
// valid only during the call.
typedef void (*TAPICallBack)(int method, int status, int dialogID, int timer, const char* text);

// (context, values, count): one row of DBSelectRows, its column texts in
// order (NULL as the empty text), valid only during the call.
typedef void (*TAPIRowVisitor)(void* context, const char* const* values, int count);

// The fields of a group that a conversation row shows: what GetGroupBasic
// writes as "groupname", "grouplogo", "groupstate", "role" and "title"
// (texts pooled as the facade's texts are).
struct TAPIGroupBasic {
  const char* groupname;
  const char* grouplogo;
  int groupstate;
  int role;
  int title;
};

struct TFacadeState;

// The facade. The program derives from it and creates one instance per
// process; the methods return 1/0 statuses, dialog ids, or texts owned by the
// library (see string_pool.h for how long a returned text stays valid).
class PLUGIN_EXPORT TAPIInterface {
 public:
  TAPIInterface();
  virtual ~TAPIInterface();
  TAPIInterface(const TAPIInterface&) = delete;
  TAPIInterface& operator=(const TAPIInterface&) = delete;

  // How many downloads nobody asked for (DownloadFile without asked) run at
  // once; more wait in the queue for one of them to end.
  static constexpr int kUnaskedDownloadsAtOnce = 2;

  // Lifecycle. Init waits for a Release under way on another thread, so a
  // new engine never starts beside one that is still stopping.
  void Init();
  void SetCallBack(TAPICallBack callback);
  int Run();
  // From its start, calls find no engine and answer as before Init; the
  // engine is freed once the calls under way on other threads have ended.
  void Release();

  // A slot for the host; the library never calls it.
  virtual const char* GetIPAddress(int index);

  // Session set-up.
  int UseOpenssl(const char* certFile, const char* keyFile, const char* password);
  void SetHttpLog(const char* path);
  int SetNationPrefix(const char* path);
  const char* RemoveNationPrefix(const char* phone);
  void SetServerInfo(const char* host, int port);
  int SetDeviceType(int type);
  int SetAppInfo(const char* text1, const char* text2, const char* text3);
  int SetLanguage(const char* code);
  int SetCurChatSession(const char* account);

  // Login data and registration. The login setters refuse (0) texts longer
  // than the service accepts: phone, nation code and verification code 63
  // bytes, ticket and QR id 127, device id 255.
  int SetMobileLogin(const char* phone, const char* nationCode, const char* verifyCode, const char* deviceId,
                     int force);
  int SetQRLogin(const char* qrId, const char* deviceId, int force);
  int SetTicketLogin(const char* ticket, const char* deviceId, int force, const char* phone);
  int MakeRegister();
  int MakeUnRegister();
  int SetNetworkState(int state);
  int SetSocketStatus(int status);
  int IsLogin();
  int LoginState();
  int UpdateToken(const char* token);
  const char* GetToken();

  // Own profile.
  const char* GetMyName();
  const char* GetMyAccount();
  const char* GetMyUserID();
  const char* GetMyLogo();
  const char* GetMyBigLogo();
  const char* GetMySummary();
  const char* GetLegalizeTag();
  const char* GetUCUserID();
  const char* GetBombRedUrl();
  const char* GetMyBlack();
  const char* GetBlackList();
  const char* GetMyTop();
  int GetAllowRecomand();
  int GetUnJoinGroup();
  int GetAuthType();
  int GetChampFlag();
  int GetCrownType();

  // Identifiers, signatures and request URLs.
  int CreateDialogID();
  const char* NewTransID(const char* seed);
  const char* EncodePassword(const char* a, const char* b, int kind);
  const char* Md5Encode(const char* text);
  const char* CreateLocationFinger(const char* a, const char* b, const char* c);
  const char* CreateRequestURL(const char* path, const char* kind);
  const char* CreateAccountRequestURL(const char* path, const char* account, const char* kind);
  // True when url is an http or https address of the service's own file
  // storage (the hosts and ports it named at sign-in or the program was
  // configured with): what may be fetched without the person asking. False
  // without an engine.
  bool IsServiceFileUrl(const char* url);

  // JSON arguments.
  const char* EncodeArgument(const char* key, const char* value);
  const char* EncodeIntArgument(const char* key, int value);
  const char* ArgumentToJson(const char* items);
  const char* DecodeArgument(const char* json, const char* key);
  int DecodeIntArgument(const char* json, const char* key);

  // String cipher and configuration values.
  const char* EncryptString(const char* text);
  const char* DecryptString(const char* text, int mode);
  const char* GetAppCfgString(const char* value);

  // Pinyin of names.
  int ChineseConvertPy(const std::string& text, std::string& out, const std::string& separator);
  int EncodeChineseConvertPy(const std::string& text, std::string& out, const std::string& separator);
  int getFullFight(const std::string& text, std::string& out);
  int getPinyingLetters(const std::string& text, std::string& out);
  int getAbbreviation(const std::string& text, std::string& out);
  bool containFirstLetters(const std::string& name, const std::string& search);
  bool containLetters(const std::string& name, const std::string& search);
  bool containWithPinyin(const std::string& name, const std::string& search);
  bool startWithPinyin(const std::string& name, const std::string& search);

  // The account's folders.
  const char* getUserDataPath();
  const char* getPicDataPath();
  const char* getAudioPath();
  const char* getDocumentPath();
  const char* getVideoPath();
  const char* getMomentsPath();
  void setUserDataPath(const char* path);
  void setPicDataPath(const char* path);
  void setAudioPath(const char* path);
  void setDocumentPath(const char* path);
  void setVideoPath(const char* path);

  // Account databases and saved values. SetDatabase: -1 for an empty path,
  // -2 when a database cannot be opened, 1 when this account database is
  // open already, 2 when it was opened and the account loaded. A database
  // that a statement found damaged since is moved aside and started afresh
  // (2), its history to come again from the server.
  int SetDatabase(const char* path);
  // As SetDatabase for an account whose database exists. For a new account
  // nothing is made yet and no account is open: its folder and databases
  // are made and opened when the service accepts its sign-in, so a refused
  // sign-in leaves nothing behind; 3 then.
  int SetDatabaseOnSignIn(const char* path);
  // Creates (or opens) the SQLite file and closes it: 1, or 0 on failure.
  int CreateDatabase(const char* path);
  // 0 when this save file is held already, else loads it and returns 1.
  int SetSaveInfoFile(const char* path);
  // Restarts the QR-login poller on the poll address; 1.
  int GetQRUserInfo(const char* url);

  // Queued requests: each returns the dialog id its answer will carry.
  int SendGet(int dialogID, const char* url);
  int SendPost(int dialogID, const char* url, const char* body);
  int UploadFile(int dialogID, const char* path, int n);
  int DownloadFile(int dialogID, const char* url, const char* path, int n);
  // The same, failing with 5 (too large) and keeping nothing of it when the
  // file would take more than bound bytes (a negative bound takes none): for
  // files bound by what their message announced. A download the person
  // asked for (asked: a click) starts at once, ahead of every waiting one
  // and on a slot that downloads nobody asked for never take. Its answer's
  // text is the number of body bytes read, in decimal, also when it failed.
  int DownloadFile(int dialogID, const char* url, const char* path, int n, long long bound, bool asked = false);
  int UploadDumpFile(int dialogID, const char* path);
  int RevokeMsg(int id);
  int ReadMsgIM(const char* account);
  int SendPromptMsg(const char* touser, const char* msg, const char* remark);
  int UpdateLastRead(int dialogID, const char* account);
  int GroupCommand(int dialogID, const char* command);
  int UserCommand(int dialogID, const char* text);
  int GetHistoryMsg(const char* account, int from, int count);
  int GetSpecialHistoryMsg(const char* session, const char* account, int lastId, int pageSize);
  int SendVoiceCall(const char* channelName, const char* touser, int cmd, const char* reason);
  int UpdateUsersInfo(int dialogID);

  // Message submission. Each stores the message at once (send state 2) and
  // queues its send (200201, or 200202 with a file); the answer carries the
  // row id as its dialog id. SendMsgIM, SendMsgFile, SendMsgThumbnailFile and
  // FwSendMsg return the new row id, 0 when nothing was stored (the request
  // still goes, under 0); RepeatSendMsg sends row id again (with file in place
  // of its stored file when given) and returns id. 0 without Init. A resent
  // text is first looked for among the conversation's messages at the
  // service since its first send (at most the newest 2,000): when the first
  // send was stored there, its answer lost, the row takes that copy's ids,
  // nothing is posted, and the answer is 0.
  int SendMsgIM(const char* touser, int msgtype, const char* content, const char* remark);
  int SendMsgFile(const char* touser, int msgtype, const char* file, const char* remark);
  // file is the thumbnail, orifile the full-size picture sent after it.
  int SendMsgThumbnailFile(const char* touser, int msgtype, const char* file, const char* orifile,
                           const char* remark);
  // A copy of stored row id to touser, without mentions.
  int FwSendMsg(const char* touser, int id);
  int RepeatSendMsg(int id, const char* file);

  // Object-storage transfers, queued to the object-storage workers: each
  // returns the dialog id its answer will carry.
  int UploadFileAliOSS(int dialogID, const char* path, int n);
  int DownloadFileAliOSS(int dialogID, const char* object, const char* path, int n);
  // Does nothing; returns -1.
  int UploadDumpFileAliOSS(int dialogID, const char* path);

  // Synchronous requests on the caller's thread, answered by their result.
  const char* SyncSendGet(int dialogID, const char* url);
  const char* SyncSendPost(int dialogID, const char* url, const char* body);
  const char* UploadFileSync(int dialogID, const char* path, int n);
  int DownloadFileSync(int dialogID, const char* url, const char* path, int n);
  // The same for a file of at most bound bytes (5, too large, keeping
  // nothing beyond; a negative bound takes none), failing (3) when
  // idleSeconds pass without data (0: 30 s) or when the reply is not whole
  // deadlineSeconds after its reading began, however steadily it comes (0:
  // no such limit); 7 when the server refused access (403). The call is
  // listed under dialogID (not 0) for AbortSyncCall. With received,
  // *received is the number of body bytes read, also when it failed.
  int DownloadFileSync(int dialogID, const char* url, const char* path, long long bound, int idleSeconds,
                       int deadlineSeconds, long long* received = nullptr);
  // From any thread: ends the synchronous download listed under dialogID (3,
  // failed), at once when under way, else as soon as it begins.
  void AbortSyncCall(int dialogID);
  const char* UploadFileSyncAliOSS(const char* path);
  int DownloadFileSyncAliOSS(const char* object, const char* path);

  // Local queries and the database handle family.
  // Every method runs on the caller's thread against the account database of
  // SetDatabase and the engine's caches; before Init, after Release or
  // without an account database they answer 0 or the empty text. Texts are
  // pooled (see string_pool.h).
  //
  // Runs the host's SELECT and keeps its rows: the handle, which the host
  // passes to DBRelease when done; 0 when the statement fails.
  long DBSelectSql(const char* sql);
  // The same with count texts bound, in order, to the statement's "?"
  // parameters (a null text binds the empty text), so no value the person
  // typed becomes part of the statement. 0 as well for a negative count or
  // no texts with a count above 0.
  long DBSelectSql(const char* sql, const char* const* texts, int count);
  // Rows and columns of a handle's result; 0 for 0 or an unknown handle.
  int DBGetRecordCount(long handle);
  int DBGetFieldCount(long handle);
  // One value (row and column from 0) read as a decimal int, or as text; 0 or
  // the empty text for 0 or an unknown handle, or outside the bounds.
  int DBGetIntValue(long handle, int row, int column);
  const char* DBGetStrValue(long handle, int row, int column);
  // The texts of one row's columns 0 to count-1 at once, each as
  // DBGetStrValue gives it (pooled; the empty text outside the bounds), for a
  // host that reads many rows: one look-up of the handle per row. count is
  // 1 to 32 (the pool's capacity, so every value is still valid when the
  // call returns); another count writes nothing. 1 when the row exists,
  // else 0.
  int DBGetRowValues(long handle, int row, const char** values, int count);
  // Frees a handle's result. 0, a released or an unknown handle is ignored.
  void DBRelease(long handle);
  // Runs the host's one SELECT (or WITH ... SELECT) statement, refusing
  // unrun anything else (a pragma, a transaction, an attachment, a write, a
  // second statement), and hands each row to visit as it
  // is read, in order, keeping nothing: a host that turns a large result
  // into rows of its own copies no text twice. The account database stays
  // locked until the call returns, so visit must not wait on another
  // thread that uses it. 1 when every row was read; 0 without a database
  // or when the statement is refused or fails, reported as DBSelectSql
  // reports it and never run again (rows visited before a failure stay
  // visited).
  int DBSelectRows(const char* sql, TAPIRowVisitor visit, void* context);
  // Runs the host's statement; rows of a SELECT are discarded. 1, or 0 on failure.
  long DBExecSql(const char* sql);
  // Clears the mention flag of the group conversation's messages: 1, or 0.
  int ClearAtFlag(const char* account);
  // 1 when a message of the group conversation carries this mention flag, else 0.
  int SearchAtMsg(const char* account, int atflag);
  // Local deletions through the message store: one row (its server copy
  // deleted too), rows of a comma-separated id list, a whole conversation.
  // The store's results: 1, or 0 when nothing could be changed.
  int DeleteMessage(int id);
  int DeleteMessages(const char* account, const char* ids);
  int DeleteAllMessagesOfUser(const char* account);
  // 1 when the contact cache holds the account, else 0.
  int ExistUser(const char* account);
  // One field of the cached user: 0 name, 1 summary, 2 logo, 3 big logo,
  // 4 champion flag, 5 legalize tag, 6 crown type, 7 authentication type,
  // 8 friend flag (numbers as decimal text); the empty text for an account
  // not cached or another type.
  const char* GetUserInfo(const char* account, int type);
  // The group cache's texts of a group: the short JSON, the full JSON (flag
  // non-zero: never fetched from the server), one field by type 0..24.
  const char* GetGroupBasic(const char* groupid);
  const char* GetGroupInfo(const char* groupid, int flag);
  const char* GetGroupInfobytype(const char* groupid, int type);
  // The fields of GetGroupBasic a host shows, read in place: no record is
  // copied and no JSON written. 1 when GetGroupBasic would find the group;
  // else 0 and out is left alone.
  int GetGroupBasicFields(const char* groupid, TAPIGroupBasic* out);

  // Delivery of finished packets and packet-less events to the callback, one
  // at a time under the process-wide callback mutex. The packet is freed
  // whether or not a callback is registered. Notify, like the engine's packet
  // callbacks, delivers nothing once the exit flag is raised.
  __attribute__((visibility("hidden"))) void DeliverPacket(std::unique_ptr<TAPIPacket> packet);
  __attribute__((visibility("hidden"))) void Notify(int code, int status, int dialogID, int timer,
                                                    std::string text);
  __attribute__((visibility("hidden"))) TFacadeState& State() { return *state_; }

 private:
  std::atomic<TAPICallBack> callback_{nullptr};
  std::unique_ptr<TFacadeState> state_;
};
