// Work a person never waits for at start-up, done once the login window has
// drawn: on a pool thread, while the person types, so that the sign-in a few
// seconds later does not wait for it either.
#pragma once

#include <functional>

class QQuickWindow;

// Runs work on a pool thread once window has drawn its first frame; nothing
// without a window.
void startAfterFirstFrame(QQuickWindow* window, std::function<void()> work);

// Loads the SQLite driver of Qt's SQL module (a plugin) by making and
// dropping a connection of its own: the models' connection, made at a
// sign-in's first step, then finds it loaded. Safe from any thread.
void loadSqliteDriver();
