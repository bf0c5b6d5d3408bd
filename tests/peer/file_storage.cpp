#include "file_storage.h"
#include "peer_listen.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "test_peer.h"

namespace {

constexpr int kTrackerQuery = 101;
constexpr int kStorageUpload = 11;
constexpr int kReplyCommand = 100;
constexpr size_t kHeaderSize = 10;
constexpr size_t kGroupField = 16;
constexpr size_t kIpField = 15;

void PutBigEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

uint64_t GetBigEndian(const char* data, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

// text cut or NUL-padded to exactly width bytes.
std::string Field(const std::string& text, size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, '\0');
  return field;
}

}  // namespace

struct TPeerFileStorage::Listener {
  int fd = -1;
  int wakeFd = -1;
  std::thread acceptThread;
  std::mutex mutex;
  std::list<std::thread> connections;
  std::list<int> connectionFds;
  bool tracker = false;
};

TPeerFileStorage::TPeerFileStorage() = default;

TPeerFileStorage::~TPeerFileStorage() { Stop(); }

std::string TPeerFileStorage::Message(uint64_t announced, const std::string& body, int command) {
  std::string out;
  PutBigEndian(out, announced, 8);
  out.push_back(static_cast<char>(command));
  out.push_back('\0');
  return out + body;
}

bool TPeerFileStorage::Start() {
  Stop();
  stopping_ = false;
  tracker_ = std::make_unique<Listener>();
  tracker_->tracker = true;
  storage_ = std::make_unique<Listener>();
  if (!Listen(*tracker_) || !Listen(*storage_)) return false;
  Listener* t = tracker_.get();
  Listener* s = storage_.get();
  tracker_->acceptThread = std::thread([this, t] { AcceptLoop(t); });
  storage_->acceptThread = std::thread([this, s] { AcceptLoop(s); });
  return true;
}

bool TPeerFileStorage::Listen(Listener& listener) {
  listener.fd = PeerListenLoopback(64, listener.tracker ? trackerPort_ : storagePort_);
  listener.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return listener.fd >= 0 && listener.wakeFd >= 0;
}

void TPeerFileStorage::Stop() {
  stopping_ = true;
  for (auto* listener : {tracker_.get(), storage_.get()}) {
    if (!listener) continue;
    if (listener->wakeFd >= 0) {
      uint64_t one = 1;
      (void)!write(listener->wakeFd, &one, sizeof one);
    }
    if (listener->acceptThread.joinable()) listener->acceptThread.join();
    std::list<std::thread> connections;
    {
      std::lock_guard<std::mutex> lock(listener->mutex);
      for (int fd : listener->connectionFds) shutdown(fd, SHUT_RDWR);
      connections.swap(listener->connections);
    }
    for (auto& t : connections) t.join();
    if (listener->fd >= 0) close(listener->fd);
    if (listener->wakeFd >= 0) close(listener->wakeFd);
  }
  tracker_.reset();
  storage_.reset();
}

void TPeerFileStorage::AcceptLoop(Listener* listener) {
  while (!stopping_) {
    pollfd p[2] = {{listener->fd, POLLIN, 0}, {listener->wakeFd, POLLIN, 0}};
    if (poll(p, 2, 1000) <= 0 || p[1].revents) continue;
    int fd = accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(listener->mutex);
    listener->connectionFds.push_back(fd);
    listener->connections.emplace_back([this, listener, fd] {
      if (listener->tracker) {
        ServeTracker(fd);
      } else {
        ServeStorage(fd);
      }
      std::lock_guard<std::mutex> lock(listener->mutex);
      listener->connectionFds.remove(fd);
      close(fd);
    });
  }
}

bool TPeerFileStorage::ReadExact(int fd, char* data, size_t count) {
  size_t got = 0;
  while (got < count) {
    if (stopping_) return false;
    ssize_t n = recv(fd, data + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool TPeerFileStorage::WriteAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Answers tracker queries on one connection until the client closes or sends
// anything else.
void TPeerFileStorage::ServeTracker(int fd) {
  char header[kHeaderSize];
  while (ReadExact(fd, header, sizeof header)) {
    if (header[8] != kTrackerQuery || GetBigEndian(header, 8) != 0) return;
    ++trackerQueries_;
    std::string reply;
    bool scripted = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      scripted = trackerReply_.has_value();
      if (scripted) {
        reply = *trackerReply_;
      } else {
        std::string body = Field(groupName_, kGroupField) + Field(storageIp_, kIpField);
        PutBigEndian(body, static_cast<uint64_t>(storagePort_), 8);
        body.push_back(static_cast<char>(storePathIndex_));
        reply = Message(body.size(), body);
      }
    }
    if (!WriteAll(fd, reply) || scripted) return;
  }
}

// Takes uploads on one connection: the 10-byte header, the 15 bytes of store
// path index, file size and extension, then the file's bytes.
void TPeerFileStorage::ServeStorage(int fd) {
  char header[kHeaderSize];
  while (ReadExact(fd, header, sizeof header)) {
    if (header[8] != kStorageUpload) return;
    uint64_t packageLength = GetBigEndian(header, 8);
    char fixed[15];
    if (packageLength < sizeof fixed || !ReadExact(fd, fixed, sizeof fixed)) return;
    Upload upload;
    upload.storePathIndex = static_cast<signed char>(fixed[0]);
    upload.announcedSize = GetBigEndian(fixed + 1, 8);
    upload.extension.assign(fixed + 9, 6);
    upload.data.resize(packageLength - sizeof fixed);
    if (!upload.data.empty() && !ReadExact(fd, &upload.data[0], upload.data.size())) return;

    std::string reply;
    TestPeer* peer = nullptr;
    bool scripted = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::string ext = upload.extension.substr(0, upload.extension.find('\0'));
      std::string name = "M00/00/00/peerfile" + std::to_string(nextName_++) + (ext.empty() ? "" : "." + ext);
      std::string group = groupName_.substr(0, kGroupField);
      upload.remotePath = "/" + group + "/" + name;
      scripted = storageReply_.has_value();
      reply = scripted ? *storageReply_ : Message(kGroupField + name.size(), Field(group, kGroupField) + name);
      peer = publishPeer_;
    }
    if (peer) {
      TPeerReply published;
      published.contentType = "application/octet-stream";
      published.body = upload.data;
      peer->SetReply(upload.remotePath, std::move(published));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      uploads_.push_back(std::move(upload));
    }
    if (!WriteAll(fd, reply) || scripted) return;
  }
}

void TPeerFileStorage::SetGroupName(std::string name) {
  std::lock_guard<std::mutex> lock(mutex_);
  groupName_ = std::move(name);
}

void TPeerFileStorage::SetStorageIp(std::string ip) {
  std::lock_guard<std::mutex> lock(mutex_);
  storageIp_ = std::move(ip);
}

void TPeerFileStorage::SetStorePathIndex(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  storePathIndex_ = index;
}

void TPeerFileStorage::SetTrackerReply(std::optional<std::string> raw) {
  std::lock_guard<std::mutex> lock(mutex_);
  trackerReply_ = std::move(raw);
}

void TPeerFileStorage::SetStorageReply(std::optional<std::string> raw) {
  std::lock_guard<std::mutex> lock(mutex_);
  storageReply_ = std::move(raw);
}

void TPeerFileStorage::PublishOn(TestPeer* peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  publishPeer_ = peer;
}

std::vector<TPeerFileStorage::Upload> TPeerFileStorage::Uploads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uploads_;
}

void TPeerFileStorage::ClearUploads() {
  std::lock_guard<std::mutex> lock(mutex_);
  uploads_.clear();
}
