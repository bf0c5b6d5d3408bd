// Process-wide objects created on first use without a parent. Each is
// tracked in the order of its creation; DeleteAll deletes them in the
// reverse order and clears their accessors, so start-up can end them all
// before the application object goes. Whatever is still alive when the
// application object is destroyed, or when the process exits, is deleted the
// same way then. Accessors take no lock: they are used on the GUI thread.
#pragma once

#include <functional>

class HSingletons {
 public:
  // Deletes every tracked object, newest first.
  static void DeleteAll();
  // Records how to delete an object just created.
  static void Track(std::function<void()> deleter);
};

// The accessor of one class: T must be default-constructible by this
// template (a friend when its constructor is private).
template <class T>
class HSingleton {
 public:
  static T* instance() {
    if (!object_) {
      object_ = new T();
      HSingletons::Track([] {
        delete object_;
        object_ = nullptr;
      });
    }
    return object_;
  }

 private:
  static inline T* object_ = nullptr;
};
