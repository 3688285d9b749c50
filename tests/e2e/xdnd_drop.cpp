// zk_xdnd_drop WINDOW PATH...: drops PATHs on an X11 window as a file manager does, by
// the XDND protocol (version 5): a source window of its own owns XdndSelection, sends
// XdndEnter (text/uri-list) and XdndPosition over the middle of WINDOW, and on an
// accepting XdndStatus sends XdndDrop, hands the file:// URIs over when the target
// converts the selection, and waits for XdndFinished. Exit status 0 when the target took
// the drop, 1 when it refused it or did not answer within 5 seconds, 2 on bad arguments
// or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>

namespace {

// A path as a file:// URI: every byte outside the unreserved set and '/' percent-encoded.
std::string file_uri(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 15];
        }
    }
    return uri;
}

void send_message(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zk_xdnd_drop WINDOW PATH...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "zk_xdnd_drop: no display\n");
        return 2;
    }
    const Window target = std::strtoul(argv[1], nullptr, 0);
    std::string uris;
    for (int i = 2; i < argc; ++i) uris += file_uri(argv[i]) + "\r\n";

    const Atom aware = XInternAtom(d, "XdndAware", False), selection = XInternAtom(d, "XdndSelection", False);
    const Atom enter = XInternAtom(d, "XdndEnter", False), position = XInternAtom(d, "XdndPosition", False);
    const Atom status = XInternAtom(d, "XdndStatus", False), drop = XInternAtom(d, "XdndDrop", False);
    const Atom finished = XInternAtom(d, "XdndFinished", False), copy = XInternAtom(d, "XdndActionCopy", False);
    const Atom uri_list = XInternAtom(d, "text/uri-list", False);

    // The target must say it takes drops, and which version.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(d, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &value) != Success ||
        count == 0) {
        std::fprintf(stderr, "zk_xdnd_drop: window %s is not XdndAware\n", argv[1]);
        return 1;
    }
    const long version = std::min<long>(5, static_cast<long>(*reinterpret_cast<Atom*>(value)));
    XFree(value);

    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, selection, source, CurrentTime);
    Window child = 0;
    int x = 0, y = 0;
    XWindowAttributes a;
    XGetWindowAttributes(d, target, &a);
    XTranslateCoordinates(d, target, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);

    send_message(d, target, enter, long(source), version << 24, long(uri_list), 0, 0);
    send_message(d, target, position, long(source), 0, long(x) << 16 | long(y), CurrentTime, long(copy));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool dropped = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!XPending(d)) {
            pollfd server{ConnectionNumber(d), POLLIN, 0};
            ::poll(&server, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && e.xclient.message_type == status && !dropped) {
            if (!(e.xclient.data.l[1] & 1)) {
                std::fprintf(stderr, "zk_xdnd_drop: the target does not accept the drop\n");
                send_message(d, target, XInternAtom(d, "XdndLeave", False), long(source), 0, 0, 0, 0);
                return 1;
            }
            send_message(d, target, drop, long(source), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (e.type == SelectionRequest) {
            // The target asks for the URIs: written into the property it names.
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = d;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            reply.xselection.property = None;
            if (r.target == uri_list && r.property != None) {
                XChangeProperty(d, r.requestor, r.property, uri_list, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
                reply.xselection.property = r.property;
            }
            XSendEvent(d, r.requestor, False, NoEventMask, &reply);
            XFlush(d);
        } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
            XCloseDisplay(d);
            return 0;
        }
    }
    std::fprintf(stderr, "zk_xdnd_drop: no %s from the target within 5 seconds\n", dropped ? "XdndFinished" : "XdndStatus");
    return 1;
}
