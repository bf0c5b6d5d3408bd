// Process-wide state of the library: the facade, the engine and the parts of
// it the lower layers may use, the callback mutex and the exit flag every
// thread loop polls.
#pragma once

class TAPIInterface;
class TAPIEngine;
class TBaseMutex;
class TEventSink;
class TLogFile;
class TSessionView;

TAPIInterface* GetAPIInterface();
// The engine between Init and Release, else null. A host thread that uses it
// holds a TEngineUse instead, so that Release cannot free it meanwhile.
TAPIEngine* GetAPIEngine();
// 1 from the moment an engine begins to stop until a new engine is made.
int IsPluginExiting();

// What the engine in force lends the layers below it, null without one: its
// session view, its event sink and its HTTP log.
const TSessionView* GetSessionView();
TEventSink* GetEventSink();
TLogFile* GetHttpLog();

void SetAPIInterface(TAPIInterface* facade);
void SetAPIEngine(TAPIEngine* engine);
// Takes the engine out of reach and returns it (null when there was none):
// later uses find none, the exit flag is raised (ending calls that wait on
// the network) and the engine's parts are withdrawn.
TAPIEngine* WithdrawAPIEngine();
// Waits until every TEngineUse under way has ended.
void WaitForEngineUses();
void SetPluginExiting(bool exiting);
// Registers (or, with nulls, withdraws) the engine's parts above.
void SetEngineParts(const TSessionView* view, TEventSink* events, TLogFile* httpLog);
// The mutex that serialises deliveries to the host's callback.
TBaseMutex& CallbackMutex();

// The engine in force, held for one call: Release frees a withdrawn engine
// only once every holder has let go (WaitForEngineUses). Null before Init and
// from the moment Release begins. Cheap
// (two atomic operations) and nestable, so a call from inside the callback
// during Release finds no engine instead of waiting.
class TEngineUse {
 public:
  TEngineUse();
  ~TEngineUse();
  TEngineUse(const TEngineUse&) = delete;
  TEngineUse& operator=(const TEngineUse&) = delete;

  TAPIEngine* get() const { return engine_; }
  TAPIEngine* operator->() const { return engine_; }
  TAPIEngine& operator*() const { return *engine_; }
  explicit operator bool() const { return engine_ != nullptr; }

 private:
  TAPIEngine* engine_;
};
