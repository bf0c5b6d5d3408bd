// The peer's file storage: a tracker that names a storage server (command
// 101) and a storage server that takes uploads (command 11), both on
// 127.0.0.1, speaking the FastDFS tracker and storage messages. Stored files
// can be published on a TestPeer, so the download URL of an upload works.
// An upload is read as its bytes come, within peer_limits::kUploadMs; the
// bytes of uploads part-way in and of the files kept are bounded
// (peer_limits::kUploadsInFlight, kStoredFiles), and an upload past either
// is refused with the status ENOSPC.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "peer_limits.h"

class TestPeer;

class TPeerFileStorage {
 public:
  // One upload as the storage server received it.
  struct Upload {
    int storePathIndex = 0;
    uint64_t announcedSize = 0;  // the file-size field of the request
    std::string extension;       // the 6-byte extension field, NULs included
    std::string data;
    std::string remotePath;      // "/group/name" as the client reports it
  };

  TPeerFileStorage();
  ~TPeerFileStorage();
  TPeerFileStorage(const TPeerFileStorage&) = delete;
  TPeerFileStorage& operator=(const TPeerFileStorage&) = delete;

  // Listens for the tracker and the storage server (on free ports unless
  // set). False when either fails.
  bool Start();
  // The ports the next Start listens on (0: a free port, the default).
  void SetPorts(int tracker, int storage);
  // Ends every connection and joins every thread.
  void Stop();

  int TrackerPort() const { return trackerPort_; }
  int StoragePort() const { return storagePort_; }

  // What the tracker's normal answer names (defaults: "group1", "127.0.0.1",
  // the storage port, index 0). Texts longer than their field are cut, so a
  // 16-character group name fills its field without a terminating NUL.
  void SetGroupName(std::string name);
  void SetStorageIp(std::string ip);
  void SetStorePathIndex(int index);
  // Replaces the tracker's whole answer (header and body) with exact bytes,
  // after which the connection closes; nullopt restores the normal answer.
  void SetTrackerReply(std::optional<std::string> raw);
  // The same for the storage server's answer to an upload.
  void SetStorageReply(std::optional<std::string> raw);

  // After each upload, publish the file on peer at its remote path (null: stop).
  void PublishOn(TestPeer* peer);
  // Where uploads last: keep gets each upload's remote path and bytes, and
  // load gives them back for each download, so the storage holds no file in
  // memory and Uploads lists none. Without a keeper (the default) uploads
  // are held in memory.
  using Keep = std::function<void(const std::string& remotePath, const std::string& data)>;
  using Load = std::function<std::optional<std::string>(const std::string& remotePath)>;
  void SetKeeper(Keep keep, Load load);
  // Serves a file of the keeper's from an earlier run, `bytes` long, at its
  // remote path on the peer of PublishOn; later uploads get names of their
  // own after it.
  void Restore(const std::string& remotePath, size_t bytes);
  // The bytes of files the storage keeps in all (peer_limits::kStoredFiles
  // unless set); each file counts as at least kStoredFileMin bytes, so the
  // number of files is bounded too.
  static constexpr size_t kStoredFileMin = 64 * 1024;
  void SetStoredLimit(size_t bytes);

  // What the storage holds for uploads part-way in: how many, and the bytes
  // their buffers take.
  struct InFlight {
    size_t uploads = 0;
    size_t bytes = 0;
  };
  InFlight UploadsInFlight() const;
  // The bytes the files kept count for against the stored limit.
  size_t StoredBytes() const;

  // Builds a reply: the 10-byte header announcing `announced` body bytes
  // (command 100, status 0 unless given), then body.
  static std::string Message(uint64_t announced, const std::string& body, int command = 100, int status = 0);

  std::vector<Upload> Uploads() const;
  void ClearUploads();
  int TrackerQueries() const { return trackerQueries_.load(); }

 private:
  struct Listener;

  bool Listen(Listener& listener);
  void AcceptLoop(Listener* listener);
  void ServeTracker(TPeerSlots& slots, TPeerSlots::Slot& slot, int fd);
  void ServeStorage(TPeerSlots& slots, TPeerSlots::Slot& slot, int fd);
  // Reads count bytes as they come; false when the connection ends, moves
  // no byte for peer_limits::kIdleMs, the storage stops, or the peer's clock
  // passes deadline.
  bool ReadExact(int fd, char* data, size_t count, int64_t deadline = INT64_MAX);
  // Reads an upload's file of size bytes into data, its buffer counted in
  // flight meanwhile; false when the reading fails, or (refused set) when
  // the bytes in flight would pass their bound.
  bool ReadUpload(int fd, uint64_t size, std::string& data, int64_t deadline, bool& refused);
  // Whether a kept file of size bytes fits the stored limit; with take, it
  // is counted against it.
  bool FitsStored(uint64_t size, bool take);
  // Serves a file at its remote path on peer: from memory, or through the
  // keeper's load when set.
  static void Publish(TestPeer& peer, const std::string& remotePath, std::string data, const Load& load);
  bool WriteAll(int fd, const std::string& data);

  std::unique_ptr<Listener> tracker_;
  std::unique_ptr<Listener> storage_;
  int trackerPort_ = 0;
  int storagePort_ = 0;
  int wantedTrackerPort_ = 0;
  int wantedStoragePort_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> trackerQueries_{0};

  mutable std::mutex mutex_;
  std::string groupName_ = "group1";
  std::string storageIp_ = "127.0.0.1";
  int storePathIndex_ = 0;
  std::optional<std::string> trackerReply_;
  std::optional<std::string> storageReply_;
  TestPeer* publishPeer_ = nullptr;
  Keep keep_;
  Load load_;
  std::vector<Upload> uploads_;
  InFlight inFlight_;
  size_t stored_ = 0;
  size_t storedLimit_ = peer_limits::kStoredFiles;
  int nextName_ = 1;
};

// ---- pictures at the storage's published paths (avatars, group icons) ----
// Sample pictures served on both listeners of a TestPeer at
// "/group1/M00/00/00/<name>": "sample.png" (2 x 2, built with zlib),
// "sample.jpg", "sample.gif", "sample.svg" and "nopicture.png" (a body that
// is no picture). "missing.png" is left to the 404 of unscripted paths.
namespace peer_pictures {
constexpr char kFolder[] = "/group1/M00/00/00/";
// A w x h PNG of one colour.
std::string Png(int width, int height, uint8_t red, uint8_t green, uint8_t blue);
// A w x h PNG whose pixel at (x, y) has the colour 0xRRGGBB.
std::string Png(int width, int height, const std::function<uint32_t(int x, int y)>& colour);
std::string Jpeg();
std::string Gif();
std::string Svg();
void Publish(TestPeer& peer);
// Answers 403 `refusals` times, then the picture; counts the requests.
void PublishRefused(TestPeer& peer, const std::string& name, int refusals, std::string picture,
                    std::shared_ptr<std::atomic<int>> requests);
// Answers with the picture after holding the reply for holdMs.
void PublishHeld(TestPeer& peer, const std::string& name, int holdMs, std::string picture);
// Serves a portrait (a size x size PNG of the colour 0xRRGGBB) at name and
// returns its address on the peer's HTTPS listener.
std::string PublishPortrait(TestPeer& peer, const std::string& name, int size, uint32_t rgb);
}  // namespace peer_pictures
// ---- end of the pictures ----
