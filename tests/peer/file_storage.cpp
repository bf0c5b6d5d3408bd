/*
 * Plays both ends of a small FastDFS-like service over loopback sockets and hands the uploaded
 * files to a test HTTP peer. A client asks the tracker where to store a file, sends the file to
 * the storage server, and gets back the name under which the file was published, kept or listed.
 * Both servers share one accept loop and run each connection in a slot thread, while mutex_ guards
 * the settings, counters and upload list those threads share with callers. Settings are copied
 * under the lock and used after it is released, so no socket write, publishing or keeper call
 * holds up other connections. The peer_pictures part builds small sample images and serves them at
 * paths shaped like those of uploads.
 */
#include "file_storage.h"
#include "peer_listen.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "test_peer.h"

namespace {

constexpr int kTrackerQuery = 101;
constexpr int kStorageUpload = 11;
constexpr int kReplyCommand = 100;
// Eight bytes of big-endian body length, one command byte and one status byte. The readers below
// find the command at header[8].
constexpr size_t kHeaderSize = 10;
constexpr size_t kGroupField = 16;
constexpr size_t kIpField = 15;
constexpr char kUploadName[] = "peerfile";  // an upload's name: this, its number, its extension
constexpr int kNoSpace = 28;  // ENOSPC, the status of a refused upload
constexpr size_t kPiece = 64 * 1024;  // an upload is read in pieces of this

// Writes the low `bytes` bytes of value, highest first: 258 in 8 bytes becomes six zero bytes,
// then 1 and 2.
void PutBigEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

uint64_t GetBigEndian(const char* data, int bytes) {
  uint64_t value = 0;
  // The cast to unsigned char matters where char is signed: a byte of 0x80 or more would otherwise
  // be sign-extended and set all the higher bits of value.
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

// One listening socket with its accept thread and connection slots. The tracker flag picks the
// ports and the serving function, so both servers can share the rest of the code.
struct TPeerFileStorage::Listener {
  int fd = -1;
  int wakeFd = -1;
  std::thread acceptThread;
  TPeerSlots slots;
  bool tracker = false;
};

TPeerFileStorage::TPeerFileStorage() = default;

// The accept threads have to be joined before their Listener goes, since destroying a joinable
// std::thread terminates the program.
TPeerFileStorage::~TPeerFileStorage() { Stop(); }

// The announced length is passed apart from the body, so a scripted reply can claim more or fewer
// bytes than it carries.
std::string TPeerFileStorage::Message(uint64_t announced, const std::string& body, int command, int status) {
  std::string out;
  PutBigEndian(out, announced, 8);
  out.push_back(static_cast<char>(command));
  out.push_back(static_cast<char>(status));
  return out + body;
}

// Stop comes first and leaves stopping_ true, so the flag has to be cleared after it or the new
// loops would end at once. Both sockets listen before either thread runs, because tracker answers
// name storagePort_. After a failure the half-built listeners stay until the next Stop, which
// copes with threads that never started.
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

void TPeerFileStorage::SetPorts(int tracker, int storage) {
  wantedTrackerPort_ = tracker;
  wantedStoragePort_ = storage;
}

bool TPeerFileStorage::Listen(Listener& listener) {
  // The port fields are refilled from the wanted ones on each Start, so a restart asks for the
  // configured port and not for whatever an earlier run left in them.
  int& port = listener.tracker ? trackerPort_ : storagePort_;
  port = listener.tracker ? wantedTrackerPort_ : wantedStoragePort_;
  listener.fd = PeerListenLoopback(64, port);
  listener.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return listener.fd >= 0 && listener.wakeFd >= 0;
}

// May be called repeatedly or before Start, as missing listeners are skipped. The settings, the
// upload list, the stored count and the name counter survive, so a later Start carries on with
// them.
void TPeerFileStorage::Stop() {
  stopping_ = true;
  for (auto* listener : {tracker_.get(), storage_.get()}) {
    if (!listener) continue;
    if (listener->wakeFd >= 0) {
      // An eventfd takes writes of exactly eight bytes. Nobody reads the value back, so the
      // descriptor stays readable and poll keeps returning at once until the loop sees stopping_.
      uint64_t one = 1;
      (void)!write(listener->wakeFd, &one, sizeof one);
    }
    // The order counts: once the accept thread is joined no new connection can enter the slots, so
    // stopping them afterwards catches every one. The descriptors close last, when no thread can
    // still be polling them.
    if (listener->acceptThread.joinable()) listener->acceptThread.join();
    listener->slots.Stop();
    if (listener->fd >= 0) close(listener->fd);
    if (listener->wakeFd >= 0) close(listener->wakeFd);
  }
  tracker_.reset();
  storage_.reset();
}

// Serves each connection on a thread of its own, in one of the listener's
// slots; while every slot is taken, new connections wait in the listen queue.
// A connection that moves no byte for peer_limits::kIdleMs ends.
void TPeerFileStorage::AcceptLoop(Listener* listener) {
  while (!stopping_) {
    // With no free slot the listening socket is replaced by -1, which poll ignores. The loop then
    // only watches for the wake-up and looks for room again every 20 ms, instead of spinning on a
    // connection it can't take yet.
    const bool room = listener->slots.Room();
    pollfd p[2] = {{room ? listener->fd : -1, POLLIN, 0}, {listener->wakeFd, POLLIN, 0}};
    if (poll(p, 2, room ? 1000 : 20) <= 0 || p[1].revents) continue;
    const int fd = accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Bounds sends only: a client that stops reading makes send fail after this time, and WriteAll
    // then gives up. Reads get their limits from ReadExact.
    const timeval idle{peer_limits::kIdleMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
    listener->slots.Start(fd, [this, listener, fd](TPeerSlots::Slot& slot) {
      if (listener->tracker) {
        ServeTracker(listener->slots, slot, fd);
      } else {
        ServeStorage(listener->slots, slot, fd);
      }
    });
  }
}

// Two limits run side by side: deadline is fixed for the whole read, while the idle limit moves on
// with each batch of bytes. With the default deadline only the idle limit counts. A count of 0
// succeeds without touching the socket.
bool TPeerFileStorage::ReadExact(int fd, char* data, size_t count, int64_t deadline) {
  size_t got = 0;
  int64_t lastByte = PeerNowMs();
  while (got < count) {
    if (stopping_) return false;
    // Worked out afresh each turn, so a poll that times out or is interrupted just comes back here
    // and ends the read once the nearer limit has passed.
    const int64_t left = std::min(deadline, lastByte + peer_limits::kIdleMs) - PeerNowMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::min<int64_t>(left, peer_limits::kIdleMs))) <= 0) continue;
    // MSG_DONTWAIT keeps a false readiness report from blocking past the limits; EAGAIN then leads
    // back to poll. A result of 0 means the client closed the connection, which fails the read
    // even if part of the data came.
    ssize_t n = recv(fd, data + got, count - got, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
    lastByte = PeerNowMs();
  }
  return true;
}

// Memory follows the bytes that really arrive: each piece is read before the buffer grows for it,
// so a large announced size alone reserves nothing. Failures leave the loop by break and not by
// return, so the accounting at the end runs on every path. A size of 0 succeeds with empty data.
bool TPeerFileStorage::ReadUpload(int fd, uint64_t size, std::string& data, int64_t deadline, bool& refused) {
  size_t counted = 0;  // of data's buffer
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++inFlight_.uploads;
  }
  std::string piece(kPiece, '\0');
  bool read = true;
  while (data.size() < size) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, size - data.size()));
    read = ReadExact(fd, &piece[0], n, deadline);
    if (!read) break;
    // The buffer grows by doubling, up to the announced size, as bytes come.
    if (data.size() + n > data.capacity()) {
      // For a file of 200000 bytes the buffer grows to 65536, then 131072, then 200000, where
      // doubling alone would have given 262144.
      const size_t grown =
          static_cast<size_t>(std::min<uint64_t>(size, std::max(2 * data.capacity(), data.size() + n)));
      // The check and the addition share one lock, so two uploads can't both claim the last of the
      // room.
      std::lock_guard<std::mutex> lock(mutex_);
      // This upload's old share is taken out before the new one goes in: with 196608 bytes in
      // flight, 65536 of them its own, growing to 131072 is tested as 262144.
      if (inFlight_.bytes - counted + grown > peer_limits::kUploadsInFlight) {
        refused = true;
        break;
      }
      // Into a new buffer: reserve would round an old one's growth up to its
      // double, past the size announced.
      std::string bigger;
      bigger.reserve(grown);
      bigger.append(data);
      data.swap(bigger);
      // Adds the capacity the string really got, which may be more than was asked for. The counted
      // value must follow it, since exactly that much is given back at the end.
      inFlight_.bytes += data.capacity() - counted;
      counted = data.capacity();
    }
    data.append(piece, 0, n);
  }
  // Gives back this upload's whole share, finished or not. From here on a finished file is a
  // matter for FitsStored.
  std::lock_guard<std::mutex> lock(mutex_);
  --inFlight_.uploads;
  inFlight_.bytes -= counted;
  // Both failures return false; the caller tells them apart by refused, because only a refusal
  // gets an answer.
  return read && !refused;
}

// A file of 100 bytes counts as 65536, and a total exactly at the limit still fits. With take, the
// test and the addition happen under one lock, so files finishing together can't overrun the
// limit.
bool TPeerFileStorage::FitsStored(uint64_t size, bool take) {
  const uint64_t counted = std::max<uint64_t>(size, kStoredFileMin);
  std::lock_guard<std::mutex> lock(mutex_);
  if (stored_ + counted > storedLimit_) return false;
  if (take) stored_ += static_cast<size_t>(counted);
  return true;
}

bool TPeerFileStorage::WriteAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a connection closed by the client into an error return; without it
    // SIGPIPE could end the whole process. A send that times out also lands in the failure branch
    // below.
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Answers tracker queries on one connection until the client closes or sends
// anything else.
void TPeerFileStorage::ServeTracker(TPeerSlots& slots, TPeerSlots::Slot& slot, int fd) {
  char header[kHeaderSize];
  // The slot is marked busy only once a full header is in and idle again after each answer, so
  // waiting for the next query counts as idle time.
  for (; ReadExact(fd, header, sizeof header); slots.Idle(slot)) {
    slots.Busy(slot);
    // A query carries no body, so any length but 0 ends the connection. The status byte is not
    // looked at.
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
        // The normal body is 40 bytes: 16 of group, 15 of address, 8 of port and 1 of store path
        // index.
        std::string body = Field(groupName_, kGroupField) + Field(storageIp_, kIpField);
        PutBigEndian(body, static_cast<uint64_t>(storagePort_), 8);
        body.push_back(static_cast<char>(storePathIndex_));
        reply = Message(body.size(), body);
      }
    }
    // A scripted reply may announce a length it doesn't keep to, so the connection ends after it
    // and the client can't wait for more on it.
    if (!WriteAll(fd, reply) || scripted) return;
  }
}

// Takes uploads on one connection: the 10-byte header, the 15 bytes of store
// path index, file size and extension, then the file's bytes (at most
// peer_limits::kBody of them), all within peer_limits::kUploadMs. An upload
// past the bounds of what the storage holds is refused and the connection
// closed.
void TPeerFileStorage::ServeStorage(TPeerSlots& slots, TPeerSlots::Slot& slot, int fd) {
  char header[kHeaderSize];
  for (; ReadExact(fd, header, sizeof header); slots.Idle(slot)) {
    slots.Busy(slot);
    // Starts when the header is in, so time spent idle between two uploads on one connection isn't
    // charged to the next.
    const int64_t deadline = PeerNowMs() + peer_limits::kUploadMs;
    if (header[8] != kStorageUpload) return;
    uint64_t packageLength = GetBigEndian(header, 8);
    char fixed[15];
    // The package length covers the 15 fixed bytes and the file, so 1039 means a file of 1024
    // bytes. Testing for less than 15 first keeps the unsigned subtraction from wrapping.
    if (packageLength < sizeof fixed || packageLength - sizeof fixed > peer_limits::kBody ||
        !ReadExact(fd, fixed, sizeof fixed, deadline))
      return;
    Upload upload;
    // Read as signed, so a byte of 0xff is recorded as -1 and not 255.
    upload.storePathIndex = static_cast<signed char>(fixed[0]);
    // Recorded for callers only. How much is read follows from the package length, even when the
    // two disagree.
    upload.announcedSize = GetBigEndian(fixed + 1, 8);
    upload.extension.assign(fixed + 9, 6);
    const uint64_t size = packageLength - sizeof fixed;
    // The file counts once whole: an upload only announced, or dropped
    // part-way, takes nothing from the room of others.
    bool refused = !FitsStored(size, false);
    // A broken or late connection ends here without an answer, while a refusal goes on to the
    // reply below.
    if (!refused && !ReadUpload(fd, size, upload.data, deadline, refused) && !refused) return;
    // The room is checked again and taken now, as other uploads may have filled it during the
    // read. An upload already refused skips the call and takes nothing.
    if (refused || !FitsStored(size, true)) {
      // The refusal is a bare header with status 28. The connection must end after it, because
      // unread file bytes would otherwise be taken for the next header.
      WriteAll(fd, Message(0, "", kReplyCommand, kNoSpace));
      return;
    }

    std::string reply;
    TestPeer* peer = nullptr;
    Keep keep;
    Load load;
    bool scripted = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Cuts the extension at its first NUL; without one all six bytes count. For "txt" as the
      // first upload to group1, the remote path is "/group1/M00/00/00/peerfile1.txt".
      std::string ext = upload.extension.substr(0, upload.extension.find('\0'));
      std::string name = "M00/00/00/" + std::string(kUploadName) + std::to_string(nextName_++) + (ext.empty() ? "" : "." + ext);
      // Cut to the field width here too, so the published path has the same group that the client
      // reads from the reply.
      std::string group = groupName_.substr(0, kGroupField);
      upload.remotePath = "/" + group + "/" + name;
      scripted = storageReply_.has_value();
      // The body is the padded group, then the name without a terminator: 16 + 23 = 39 bytes for
      // "M00/00/00/peerfile1.txt".
      reply = scripted ? *storageReply_ : Message(kGroupField + name.size(), Field(group, kGroupField) + name);
      peer = publishPeer_;
      keep = keep_;
      load = load_;
    }
    // The file is kept, published and listed before the reply goes out, so a client that downloads
    // right after the answer finds it. keep runs without mutex_, so it may call back into this
    // class without a deadlock.
    if (keep) {
      keep(upload.remotePath, upload.data);
      // Assigning a fresh string frees the buffer now; clear() could hold on to the memory.
      upload.data = std::string();
    }
    if (peer) Publish(*peer, upload.remotePath, keep ? std::string() : upload.data, load);
    if (!keep) {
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
  // Only the low byte of the index fits into the tracker's answer.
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

// Affects later uploads only; files already received are not published afterwards. The peer is not
// owned, and a storage thread may still be using a pointer it copied before the change.
void TPeerFileStorage::PublishOn(TestPeer* peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  publishPeer_ = peer;
}

// Both are swapped under one lock, and uploads copy them under one lock too, so no upload pairs a
// new keep with an old load.
void TPeerFileStorage::SetKeeper(Keep keep, Load load) {
  std::lock_guard<std::mutex> lock(mutex_);
  keep_ = std::move(keep);
  load_ = std::move(load);
}

// PublishOn and SetKeeper have to come first, because the peer and load are taken as they are at
// this call. Without a peer the file is only counted and its number reserved.
void TPeerFileStorage::Restore(const std::string& remotePath, size_t bytes) {
  TestPeer* peer = nullptr;
  Load load;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Names are "peerfile<n>[.ext]": the next upload's n comes after every kept one.
    const size_t at = remotePath.rfind(kUploadName);
    // For ".../peerfile7.png" atoi reads 7 and stops at the dot, so the next number is at least 8.
    // Taking the maximum lets files be restored in any order. The last match is used, so a group
    // name with the same text does no harm.
    if (at != std::string::npos)
      nextName_ = std::max(nextName_, std::atoi(remotePath.c_str() + at + std::strlen(kUploadName)) + 1);
    // Added without testing the limit: kept files are served even if they pass it, and new uploads
    // are then refused.
    stored_ += std::max(bytes, kStoredFileMin);
    peer = publishPeer_;
    load = load_;
  }
  if (peer) Publish(*peer, remotePath, std::string(), load);
}

// Lowering the limit below what is already stored drops no file; it only makes later uploads fail
// the test.
void TPeerFileStorage::SetStoredLimit(size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  storedLimit_ = bytes;
}

TPeerFileStorage::InFlight TPeerFileStorage::UploadsInFlight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inFlight_;
}

size_t TPeerFileStorage::StoredBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stored_;
}

void TPeerFileStorage::Publish(TestPeer& peer, const std::string& remotePath, std::string data, const Load& load) {
  if (!load) {
    TPeerReply published;
    published.contentType = "application/octet-stream";
    published.body = std::move(data);
    peer.SetReply(remotePath, std::move(published));
    return;
  }
  // The handler outlives this call, so it owns copies of load and the path. Each download asks
  // load again, so a file that the keeper no longer has answers 404.
  peer.SetHandler(remotePath, [load, remotePath](const TPeerRequest&) {
    TPeerReply published;
    published.contentType = "application/octet-stream";
    std::optional<std::string> kept = load(remotePath);
    if (kept) {
      published.body = std::move(*kept);
    } else {
      published.status = 404;
    }
    return published;
  });
}

std::vector<TPeerFileStorage::Upload> TPeerFileStorage::Uploads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uploads_;
}

void TPeerFileStorage::ClearUploads() {
  std::lock_guard<std::mutex> lock(mutex_);
  uploads_.clear();
}

// ---- pictures at the storage's published paths ----
#include <zlib.h>

namespace peer_pictures {

namespace {

void AppendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// A PNG chunk's length counts the data alone, while its CRC covers the type and the data; that is
// why the two are joined before the checksum. type must have four characters.
void AppendChunk(std::string& out, const char* type, const std::string& data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  std::string typed = std::string(type, 4) + data;
  out += typed;
  AppendBigEndian(out, static_cast<uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

void Serve(TestPeer& peer, const std::string& name, std::string body, const std::string& type) {
  TPeerReply reply;
  reply.contentType = type;
  reply.body = std::move(body);
  peer.SetReply(kFolder + name, std::move(reply));
}

}  // namespace

std::string Png(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  // Each part is widened before its shift; 0x33, 0x99 and 0xcc make 0x3399cc.
  const uint32_t rgb = (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
  return Png(width, height, [rgb](int, int) { return rgb; });
}

// Every row is a filter byte and three bytes per pixel, so a 2 x 2 picture has 2 * (1 + 6) = 14
// raw bytes. colour is called once per pixel, row by row from the top left.
std::string Png(int width, int height, const std::function<uint32_t(int x, int y)>& colour) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = colour(x, y);
      // The narrowing casts keep the low eight bits, so anything above the 24 colour bits is
      // ignored.
      raw += {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb)};
    }
  }
  // compressBound gives the worst case for the buffer. compress then replaces packedSize with the
  // real length, and the resize cuts off the unused tail.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  std::string header;
  AppendBigEndian(header, static_cast<uint32_t>(width));
  AppendBigEndian(header, static_cast<uint32_t>(height));
  // The length is given because the text holds NULs; without it the string would stop after two
  // bytes and the header chunk would be too short.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string png("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", packed);
  AppendChunk(png, "IEND", "");
  return png;
}

std::string Jpeg() {
  static const char kBytes[] =
      "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x01\x00\x64\x00\x64\x00\x00\xff\xdb\x00\x43\x00\x03\x02\x02\x03\x02\x02\x03"
"\x03\x03\x03\x04\x03\x03\x04\x05\x08\x05\x05\x04\x04\x05\x0a\x07\x07\x06\x08\x0c\x0a\x0c\x0c\x0b\x0a\x0b\x0b\x0d\x0e\x12\x10\x0d"
"\x0e\x11\x0e\x0b\x0b\x10\x16\x10\x11\x13\x14\x15\x15\x15\x0c\x0f\x17\x18\x16\x14\x18\x12\x14\x15\x14\xff\xdb\x00\x43\x01\x03\x04"
"\x04\x05\x04\x05\x09\x05\x05\x09\x14\x0d\x0b\x0d\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14"
"\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\xff\xc0"
"\x00\x11\x08\x00\x03\x00\x04\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xc4\x00\x1f\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00"
"\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\xff\xc4\x00\xb5\x10\x00\x02\x01\x03\x03\x02\x04\x03\x05"
"\x05\x04\x04\x00\x00\x01\x7d\x01\x02\x03\x00\x04\x11\x05\x12\x21\x31\x41\x06\x13\x51\x61\x07\x22\x71\x14\x32\x81\x91\xa1\x08\x23"
"\x42\xb1\xc1\x15\x52\xd1\xf0\x24\x33\x62\x72\x82\x09\x0a\x16\x17\x18\x19\x1a\x25\x26\x27\x28\x29\x2a\x34\x35\x36\x37\x38\x39\x3a"
"\x43\x44\x45\x46\x47\x48\x49\x4a\x53\x54\x55\x56\x57\x58\x59\x5a\x63\x64\x65\x66\x67\x68\x69\x6a\x73\x74\x75\x76\x77\x78\x79\x7a"
"\x83\x84\x85\x86\x87\x88\x89\x8a\x92\x93\x94\x95\x96\x97\x98\x99\x9a\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xb2\xb3\xb4\xb5\xb6\xb7"
"\xb8\xb9\xba\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xf1"
"\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xff\xc4\x00\x1f\x01\x00\x03\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x01"
"\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\xff\xc4\x00\xb5\x11\x00\x02\x01\x02\x04\x04\x03\x04\x07\x05\x04\x04\x00\x01\x02\x77\x00"
"\x01\x02\x03\x11\x04\x05\x21\x31\x06\x12\x41\x51\x07\x61\x71\x13\x22\x32\x81\x08\x14\x42\x91\xa1\xb1\xc1\x09\x23\x33\x52\xf0\x15"
"\x62\x72\xd1\x0a\x16\x24\x34\xe1\x25\xf1\x17\x18\x19\x1a\x26\x27\x28\x29\x2a\x35\x36\x37\x38\x39\x3a\x43\x44\x45\x46\x47\x48\x49"
"\x4a\x53\x54\x55\x56\x57\x58\x59\x5a\x63\x64\x65\x66\x67\x68\x69\x6a\x73\x74\x75\x76\x77\x78\x79\x7a\x82\x83\x84\x85\x86\x87\x88"
"\x89\x8a\x92\x93\x94\x95\x96\x97\x98\x99\x9a\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xc2\xc3\xc4"
"\xc5\xc6\xc7\xc8\xc9\xca\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9"
"\xfa\xff\xda\x00\x0c\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00\xf2\xfa\x28\xa2\xbf\xa8\x0f\xc9\x0f\xff\xd9";
  // The bytes contain NULs, so the length comes from the array, less the NUL that ends the
  // literal.
  return std::string(kBytes, sizeof kBytes - 1);
}

std::string Gif() {
  // 1 x 1, one colour.
  static const char kBytes[] =
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\x22\xaa\x44\x00\x00\x00!\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00"
      "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
  return std::string(kBytes, sizeof kBytes - 1);
}

std::string Svg() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"6\" height=\"4\">"
         "<rect width=\"6\" height=\"4\" fill=\"#cc3366\"/></svg>";
}

void Publish(TestPeer& peer) {
  Serve(peer, "sample.png", Png(2, 2, 0x33, 0x99, 0xcc), "image/png");
  Serve(peer, "sample.jpg", Jpeg(), "image/jpeg");
  Serve(peer, "sample.gif", Gif(), "image/gif");
  Serve(peer, "sample.svg", Svg(), "image/svg+xml");
  // Labelled image/png though the body is plain text, so a client can only find out by trying to
  // decode it.
  Serve(peer, "nopicture.png", "this is no picture", "image/png");
}

void PublishRefused(TestPeer& peer, const std::string& name, int refusals, std::string picture,
                    std::shared_ptr<std::atomic<int>> requests) {
  peer.SetHandler(kFolder + name, [refusals, picture, requests](const TPeerRequest&) {
    TPeerReply reply;
    // With refusals at 2, requests 1 and 2 get 403 and the third gets the picture. The counter
    // belongs to the caller too and isn't reset here, so it must be non-null, and a value above 0
    // uses up refusals in advance. It is atomic so that requests served at the same time are each
    // counted.
    if (++*requests <= refusals) {
      reply.status = 403;
      reply.contentType = "text/plain";
      reply.body = "refused";
    } else {
      reply.contentType = "image/png";
      reply.body = picture;
    }
    return reply;
  });
}

void PublishHeld(TestPeer& peer, const std::string& name, int holdMs, std::string picture) {
  TPeerReply reply;
  reply.contentType = "image/png";
  reply.body = std::move(picture);
  // The wait is part of the stored reply, so this call itself returns without holding.
  reply.delayMs = holdMs;
  peer.SetReply(kFolder + name, std::move(reply));
}

std::string PublishPortrait(TestPeer& peer, const std::string& name, int size, uint32_t rgb) {
  // Splits 0xRRGGBB into its three parts: 0x3399cc gives 0x33, 0x99 and 0xcc.
  Serve(peer, name, Png(size, size, (rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff), "image/png");
  return peer.HttpsBase() + kFolder + name;
}

}  // namespace peer_pictures
// ---- end of the pictures ----
