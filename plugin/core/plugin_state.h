// Process-wide state of the library: the facade, the engine, the callback
// mutex and the exit flag every thread loop polls.
#pragma once

class TAPIInterface;
class TAPIEngine;
class TBaseMutex;

TAPIInterface* GetAPIInterface();
// The engine between Init and Release, else null.
TAPIEngine* GetAPIEngine();
// 1 from the moment an engine begins to stop until a new engine is made.
int IsPluginExiting();

void SetAPIInterface(TAPIInterface* facade);
void SetAPIEngine(TAPIEngine* engine);
void SetPluginExiting(bool exiting);
// The mutex that serialises deliveries to the host's callback.
TBaseMutex& CallbackMutex();
