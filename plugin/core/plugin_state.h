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
// The engine between Init and Release, else null.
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
void SetPluginExiting(bool exiting);
// Registers (or, with nulls, withdraws) the engine's parts above.
void SetEngineParts(const TSessionView* view, TEventSink* events, TLogFile* httpLog);
// The mutex that serialises deliveries to the host's callback.
TBaseMutex& CallbackMutex();
