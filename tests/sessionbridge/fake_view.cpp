/*
 * Serves the test's global snapshot as tern's view. Read hands its reader a copy whose text points
 * into title and app, Send only records the command and answers 1, and the View pointer is an
 * opaque handle that nothing here looks into.
 */
#include "fake_view.h"

namespace fake {

tern::Snapshot snapshot{};
std::wstring title, app;
std::vector<Queued> queued;

void Changed() {
    ++snapshot.generation;
}

tern::View* View() {
    return reinterpret_cast<tern::View*>(&snapshot);
}

}  // namespace fake

namespace tern {

View* OpenView() {
    return fake::View();
}
void CloseView(View*) {}

void Read(View*, void (*reader)(const Snapshot& s, void* sink), void* sink, DWORD) {
    Snapshot s = fake::snapshot;
    s.title = fake::title.data();
    s.titleLength = static_cast<int>(fake::title.size());
    s.app = fake::app.data();
    s.appLength = static_cast<int>(fake::app.size());
    reader(s, sink);
}

int Send(View*, Command c, int value, DWORD) {
    fake::queued.push_back({c, value});
    return 1;
}

}  // namespace tern
