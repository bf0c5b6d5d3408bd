// The library's exported boundary: the facade the program derives from, the
// request/event record, and the callback every answer and event arrives by.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "api/export.h"

// (method, status, dialogID, timer, text): text is UTF-8, never null, and
// valid only during the call.
typedef void (*TAPICallBack)(int method, int status, int dialogID, int timer, const char* text);

// One request, task or event. Made by whoever starts the request, owned by
// the queue and worker holding it, freed after delivery to the callback.
class PLUGIN_EXPORT TAPIPacket {
 public:
  TAPIPacket();
  ~TAPIPacket();

  int code;      // request code, event code or internal task number
  int dialogID;  // the request's dialog id (message requests: the local row id)
  int status;    // result or state code, 0 for a new request
  int timer;     // elapsed milliseconds a worker measured, else 0
  int tag;       // the worker or pool that took the packet
  std::string param1;
  std::string param2;
  std::string param3;
  std::string result;  // answer text handed to the callback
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

  // Lifecycle.
  void Init();
  void SetCallBack(TAPICallBack callback);
  int Run();
  void Release();

  // A slot for the host; the library never calls it.
  virtual const char* GetIPAddress(int index);

  // Identifiers, signatures and request URLs.
  int CreateDialogID();
  const char* NewTransID(const char* seed);
  const char* EncodePassword(const char* a, const char* b, int kind);
  const char* Md5Encode(const char* text);
  const char* CreateLocationFinger(const char* a, const char* b, const char* c);
  const char* CreateRequestURL(const char* path, const char* kind);
  const char* CreateAccountRequestURL(const char* path, const char* account, const char* kind);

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

  // Queued requests.
  int ReadMsgIM(const char* account);

  // Delivery of finished packets and packet-less events to the callback, one
  // at a time under the process-wide callback mutex. The packet is freed
  // whether or not a callback is registered.
  __attribute__((visibility("hidden"))) void DeliverPacket(std::unique_ptr<TAPIPacket> packet);
  __attribute__((visibility("hidden"))) void Notify(int code, int status, int dialogID, int timer,
                                                    std::string text);
  __attribute__((visibility("hidden"))) TFacadeState& State() { return *state_; }

 private:
  std::atomic<TAPICallBack> callback_{nullptr};
  std::unique_ptr<TFacadeState> state_;
};
