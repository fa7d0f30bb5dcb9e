// vela/thread.h alone spawns threads, sends through channels and joins: this compiles and links
// with no other library header.
#include "vela/thread.h"

int main() {
  auto [tx, rx] = vela::mpsc::channel<int>();
  auto h = vela::thread::spawn([tx = static_cast<vela::mpsc::Sender<int>&&>(tx)]() mutable {
    (void)tx.send(20);
    return 22;
  });
  const int sent = rx.recv().unwrap();
  const int returned = static_cast<vela::thread::JoinHandle<int>&&>(h).join().unwrap();
  return sent + returned == 42 ? 0 : 1;
}
