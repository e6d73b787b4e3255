/* A small X11 helper for the shell's tests, which run without a window manager:
 *   xwin close TITLE     asks every top-level window titled TITLE to close, as a
 *                        window manager's close button does (WM_DELETE_WINDOW)
 *   xwin screenshot FILE saves the whole screen as a PNG
 *   xwin wait-painted X Y W H TIMEOUT_MS
 *                        waits until the screen area holds a drawn page (at
 *                        least 12 distinct colours), then prints the milliseconds
 *                        it waited; status 1 on time-out
 *   xwin digest X Y W H  prints a checksum of the screen area's pixels, so that a
 *                        test can tell whether two drawings of it are the same
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* A window may go away while the tree is walked (a popup closing, a program
 * ending): what is asked of it then fails with BadWindow, which only means it
 * is gone. Any other error ends the tool, as Xlib's own handler would. */
static int on_x_error(Display* dpy, XErrorEvent* e) {
  if (e->error_code == BadWindow) return 0;
  char text[256];
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  fprintf(stderr, "X error: %s (request %d)\n", text, e->request_code);
  exit(1);
}

static int close_titled(Display* dpy, Window w, const char* title, Atom protocols, Atom del) {
  int n = 0;
  char* name = NULL;
  if (XFetchName(dpy, w, &name) && name) {
    if (strcmp(name, title) == 0) {
      XEvent ev;
      memset(&ev, 0, sizeof ev);
      ev.xclient.type = ClientMessage;
      ev.xclient.window = w;
      ev.xclient.message_type = protocols;
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = (long)del;
      ev.xclient.data.l[1] = CurrentTime;
      XSendEvent(dpy, w, False, NoEventMask, &ev);
      n++;
    }
    XFree(name);
  }
  Window root, parent, *kids = NULL;
  unsigned int count = 0;
  if (XQueryTree(dpy, w, &root, &parent, &kids, &count)) {
    for (unsigned int i = 0; i < count; i++) n += close_titled(dpy, kids[i], title, protocols, del);
    if (kids) XFree(kids);
  }
  return n;
}

static int screenshot(Display* dpy, const char* file) {
  Window root = DefaultRootWindow(dpy);
  XWindowAttributes a;
  XGetWindowAttributes(dpy, root, &a);
  XImage* img = XGetImage(dpy, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return 1;
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, a.width, a.height);
  guchar* px = gdk_pixbuf_get_pixels(pb);
  int stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      unsigned long p = XGetPixel(img, x, y);
      guchar* d = px + y * stride + x * 3;
      d[0] = (p & img->red_mask) >> 16;
      d[1] = (p & img->green_mask) >> 8;
      d[2] = p & img->blue_mask;
    }
  GError* err = NULL;
  int rc = gdk_pixbuf_save(pb, file, "png", &err, NULL) ? 0 : 1;
  if (err) fprintf(stderr, "xwin: %s\n", err->message);
  g_object_unref(pb);
  XDestroyImage(img);
  return rc;
}

static long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

static int distinct_colours(XImage* img, int limit) {
  unsigned long seen[64];
  int n = 0;
  for (int y = 0; y < img->height; y += 2)
    for (int x = 0; x < img->width; x += 2) {
      unsigned long p = XGetPixel(img, x, y) & 0xffffff;
      int known = 0;
      for (int i = 0; i < n && !known; i++) known = seen[i] == p;
      if (!known) {
        seen[n++] = p;
        if (n >= limit) return n;
      }
    }
  return n;
}

static int wait_painted(Display* dpy, int x, int y, int w, int h, long timeout) {
  long start = now_ms();
  Window root = DefaultRootWindow(dpy);
  while (now_ms() - start < timeout) {
    XImage* img = XGetImage(dpy, root, x, y, w, h, AllPlanes, ZPixmap);
    int n = img ? distinct_colours(img, 12) : 0;
    if (img) XDestroyImage(img);
    if (n >= 12) {
      printf("%ld\n", now_ms() - start);
      return 0;
    }
    struct timespec pause = {0, 5 * 1000000L};
    nanosleep(&pause, NULL);
  }
  return 1;
}

static int digest(Display* dpy, int x, int y, int w, int h) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, w, h, AllPlanes, ZPixmap);
  if (!img) return 1;
  unsigned long long hash = 1469598103934665603ULL;  // FNV-1a
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      unsigned long p = XGetPixel(img, i, j) & 0xffffff;
      for (int b = 0; b < 3; b++) hash = (hash ^ ((p >> (8 * b)) & 0xff)) * 1099511628211ULL;
    }
  XDestroyImage(img);
  printf("%016llx\n", hash);
  return 0;
}

int main(int argc, char** argv) {
  XSetErrorHandler(on_x_error);
  if (argc == 6 && strcmp(argv[1], "digest") == 0) {
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) return 1;
    int rc = digest(dpy, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    XCloseDisplay(dpy);
    return rc;
  }
  if (argc == 7 && strcmp(argv[1], "wait-painted") == 0) {
    Display* dpy = NULL;
    long start = now_ms();
    while (!(dpy = XOpenDisplay(NULL)) && now_ms() - start < 2000) {
    }
    if (!dpy) return 1;
    int rc = wait_painted(dpy, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atol(argv[6]));
    XCloseDisplay(dpy);
    return rc;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: xwin close TITLE | xwin screenshot FILE\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "xwin: no display\n");
    return 1;
  }
  int rc = 0;
  if (strcmp(argv[1], "close") == 0) {
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False), del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    rc = close_titled(dpy, DefaultRootWindow(dpy), argv[2], protocols, del) ? 0 : 1;
  } else if (strcmp(argv[1], "screenshot") == 0) {
    rc = screenshot(dpy, argv[2]);
  } else {
    rc = 2;
  }
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return rc;
}
