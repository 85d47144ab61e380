// Temporary: a view that never has a session, until tern's view library is in the tree.
#include "view.h"

namespace tern {

struct View {};
View* OpenView() {
    static View v;
    return &v;
}
void CloseView(View*) {}
void Read(View*, void (*reader)(const Snapshot& s, void* sink), void* sink, DWORD) {
    Snapshot s{};
    reader(s, sink);
}
int PositionSeconds(const Snapshot&, INT64) {
    return 0;
}
int LengthSeconds(const Snapshot&) {
    return 0;
}
int Send(View*, Command, int, DWORD) {
    return 0;
}

}  // namespace tern
