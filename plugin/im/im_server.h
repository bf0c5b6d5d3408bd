// The IM datagram engine: TIMServer owns the UDP socket and its receive
// thread; TIMClient around it decodes and acknowledges what arrives, filters
// repeats on its processing thread and hands each text to the dispatch
// callback, and frames, sends and tracks what the session sends.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log_file.h"
#include "base/os_base.h"
#include "im/resend_ctrl.h"

// Where every datagram goes: the IM server, read at the moment of use.
struct TIMAddress {
  std::string host;
  int port = 0;
};

// Receives every accepted text on the processing thread, in arrival order.
using TIMDispatchCallBack = std::function<void(const std::string& text, const std::string& host, int port)>;
// Sees every text sent (received 0) and every text taken for processing
// (received 1); its result is ignored.
using TIMLogCallBack = std::function<int(const std::string& text, const std::string& host, int port, int received)>;
// The IM server address now (the engine's proxy host and port).
using TIMAddressSource = std::function<TIMAddress()>;
// The plugin-wide exit flag: every loop of the engine ends once it is true.
using TIMExitFlag = std::function<bool()>;

// Receives each letter (a text of up to 10 bytes) on the receive thread, as
// it arrives and before it is queued for processing.
using TIMLetterCallBack = std::function<void(const std::string& letter)>;

// Told on the receive thread when the system reports that a datagram sent
// on the socket found no one at its address (an ICMP unreachable answer:
// the server's port closed, or its host or network unreachable).
using TIMUnreachableCallBack = std::function<void()>;

// A datagram of this size or more is refused, on receipt and on sending.
constexpr int kIMDatagramLimit = 8192;
// The longest datagram a receive takes in.
constexpr int kIMRecvBufferSize = 10240;

// One received datagram, valid during the receive callback.
struct TIMDatagram {
  const char* data;
  int len;
};

class TIMServer {
 public:
  // Takes every datagram waiting at one wake, in arrival order.
  using TReceiveCallBack = std::function<void(const TIMDatagram* datagrams, int count)>;
  // The most datagrams one receive call takes in.
  static constexpr int kReceiveBatch = 64;

  // Starts the receive thread at once; it idles until a socket is handed over.
  // The exit flag is read whenever the thread wakes (a datagram, a hand-over
  // or Stop); it sleeps without a time-out in between.
  TIMServer(TReceiveCallBack onReceive, TIMExitFlag exiting, TIMUnreachableCallBack onUnreachable = nullptr);
  // Stops the receive thread and closes the socket in use.
  virtual ~TIMServer();
  TIMServer(const TIMServer&) = delete;
  TIMServer& operator=(const TIMServer&) = delete;

  // Hands a bound socket to the receive loop, which takes it over (and closes
  // the one it had), with the system's unreachable answers switched on for
  // it. 0 makes the loop close its socket and idle.
  void SetPendingSocket(int sock);
  // Sends one frame on the socket in use (a handed-over one counts at once,
  // before the receive loop takes it); nothing without one. Returns 1 when
  // a socket was there to send on, else 0.
  int SendTo(const char* frame, int len, const std::string& host, int port);
  // Sends frames, in order, with as few system calls as the system allows;
  // like SendTo otherwise.
  int SendBatch(const std::vector<std::string>& frames, const std::string& host, int port);
  // Ends and joins the receive thread; the socket stays until destruction.
  void Stop();
  // The local port of the socket in use (a handed-over one counts), 0
  // without one.
  int LocalPort();
  // Clock milliseconds of the last send on a socket, 0 before the first.
  int64_t LastSendMs() const { return lastSendMs_.load(); }

 private:
  unsigned Run();
  // Takes over a pending socket, closing the current one under the send lock.
  void TakePendingSocket();
  // Ends the receive thread's wait (hand-over, stop).
  void WakeLoop();

  TReceiveCallBack onReceive_;
  TIMExitFlag exiting_;
  TIMUnreachableCallBack onUnreachable_;
  std::atomic<bool> running_{true};
  // Guards the socket between senders and the loop that closes and replaces
  // it: a descriptor number is reused at once after close.
  std::mutex socketMutex_;
  int current_ = 0;
  int pending_ = 0;
  std::atomic<int64_t> lastSendMs_{0};
  bool hasPending_ = false;
  // Readable while the receive thread has a hand-over or a stop to see.
  int wakeFd_ = -1;
  std::unique_ptr<TBaseThread> thread_;
};

class TIMClient {
 public:
  static constexpr int kDefaultSize = 10000;

  // dispatch: the receiver of every accepted text; server: the IM server
  // address; exiting: the plugin-wide exit flag (none: only Stop ends the
  // threads).
  TIMClient(TIMDispatchCallBack dispatch, TIMAddressSource server, TIMExitFlag exiting = nullptr);
  // Stops every thread (Stop) and frees the server, the resend control and
  // the key ring.
  ~TIMClient();
  TIMClient(const TIMClient&) = delete;
  TIMClient& operator=(const TIMClient&) = delete;

  // All of these are set before Start; the sizes take effect there.
  void SetResendPoolSize(int size) { resendPoolSize_ = size; }
  void SetKeyRingSize(int size) { keyRingSize_ = size; }
  void SetLogCallBack(TIMLogCallBack log) { log_ = std::move(log); }
  void SetLetterCallBack(TIMLetterCallBack letters) { letters_ = std::move(letters); }
  void SetUnreachableCallBack(TIMUnreachableCallBack unreachable) { unreachable_ = std::move(unreachable); }

  // Makes the resend control and key ring when resend is non-zero, starts
  // the processing thread and the server's receive thread. Runs once;
  // always returns 1.
  int Start(int resend);
  // Flag, wake and join of every thread; idempotent.
  void Stop();

  void SetSocket(int sock);
  void ClearSocket();

  // Logs the text, frames it and sends it to host:port. Returns 1 when it went
  // to a socket, 0 when there was none, or the frame would reach the
  // datagram limit (then nothing is sent).
  int Send(const std::string& text, const std::string& host, int port);
  // Tracks an envelope for resending (requests) and stores the status of a
  // sent response as the answer to repeats of its request, then Send: a
  // response that is back before Send returns finds its request tracked.
  void SendReliable(const std::string& text, const std::string& host, int port);
  void MarkAllAcked();
  // The resend control, or null before Start or without resend.
  const TVDResendCtrl* ResendCtrl() const { return resendCtrl_.get(); }
  // The local port of the socket in use, 0 without one (or before Start).
  int LocalPort() const { return server_ ? server_->LocalPort() : 0; }
  // Clock milliseconds of the last datagram sent to the server (texts,
  // resends and acknowledgements alike), 0 before the first or Start.
  int64_t LastSendMs() const { return server_ ? server_->LastSendMs() : 0; }

  // The receive thread's handler of one datagram: refuses it when it reaches
  // the datagram limit or does not decode ("IM_CallBack: Message is too
  // length.\n"); acknowledges a valid envelope at once; queues every decoded
  // text for the processing thread.
  void IM_CallBack(const char* data, int len);
  // The same for every datagram of one receive: their acknowledgements go
  // out together and their texts reach the processing thread with one wake.
  void ReceiveBatch(const TIMDatagram* datagrams, int count);
  // Takes the oldest queued text; false when the queue is empty.
  bool PopReceived(std::string* text);
  // Takes every queued text at once; false when the queue is empty.
  bool PopAllReceived(std::deque<std::string>* texts);
  // Filters one queued text and hands it to the dispatch callback: letters go
  // straight through; envelopes without kind or key are dropped ("Recv
  // invalid message\n"); responses acknowledge their request; repeats are
  // dropped (a repeated request is answered again).
  void ProcessRecv(const std::string& text);

  // 1 request, 2 response, 0 neither, searching only the first 20 bytes; for a
  // response *status gets the number after the marker (0 without digits).
  static int GetMessageKind(const std::string& text, int* status);
  // The raw id value followed by the raw from value, each trimmed; "" when
  // either is missing or not followed by a comma.
  static std::string GetMessageKey(const std::string& text);
  // The raw text between the first marker and the next separator after it;
  // "" when either is missing.
  static std::string ExtractField(const std::string& text, const std::string& marker, const std::string& separator);

 private:
  unsigned RunProcessing();
  bool Exiting() const { return exiting_ && exiting_(); }

  TIMDispatchCallBack dispatch_;
  TIMAddressSource serverAddress_;
  TIMExitFlag exiting_;
  TIMLogCallBack log_;
  TIMLetterCallBack letters_;
  TIMUnreachableCallBack unreachable_;
  int resendPoolSize_ = kDefaultSize;
  int keyRingSize_ = kDefaultSize;
  int resend_ = 1;
  bool started_ = false;

  std::unique_ptr<TVDResendCtrl> resendCtrl_;
  TBaseMutex ringMutex_;
  std::unique_ptr<TRecvKeyRing> keyRing_;

  TBaseMutex queueMutex_;
  std::deque<std::string> queue_;
  TWakeEvent queueWake_;

  std::atomic<bool> running_{false};
  std::unique_ptr<TBaseThread> processing_;
  std::unique_ptr<TIMServer> server_;
};

// Switches on the system's unreachable answers for a UDP socket: a datagram
// it sent that found no one at its address (an ICMP answer) raises POLLERR.
void EnableUnreachableNotices(int sock);
// Empties the socket's error queue (and its pending error); true when one of
// them said that a datagram found no one at its address (the port closed, or
// the host or network unreachable).
bool TakeUnreachable(int sock);

// Datagrams that the IM transports and the connection's probes of this
// process have passed to the system so far (a probe from an address that
// cannot reach the server counts too). A test compares it with what its
// server took in, to know that nothing is still on the way.
int64_t IMDatagramsSent();
void CountIMDatagramsSent(int n);

// The process-wide IM log sink on "./im.log", made on first use. The push
// dispatcher writes its own lines into it too.
TLogFile& GetIMLog();
// The log callback the connection controller installs: writes "Receive from
// %s:%d\n%s\n" for a received text, else "Send to %s:%d\n%s\n". Returns 1.
int IMLogCallBack(const std::string& text, const std::string& host, int port, int received);
