// Keeps --app-h, the window's inner height, current on the root element. It is
// the page's first script: the system web view can keep a stale full-viewport
// height after leaving full screen, so the height is re-read after resizes
// settle and whenever the page becomes visible again.
(function () {
  var root = document.documentElement;
  var timer = 0;
  function set() {
    root.style.setProperty("--app-h", window.innerHeight + "px");
  }
  set();
  window.addEventListener("resize", function () {
    set();
    clearTimeout(timer);
    timer = setTimeout(set, 300);
  });
  document.addEventListener("visibilitychange", set);
})();
