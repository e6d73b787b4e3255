// The workspace's arrangement: three columns from `WIDE_MIN`, else a dock the
// person can drag with panels for the contents and the chat; the measured
// header and `stickyTop()`; the contents spy; the busy flags of the AIs.
import { useState, useEffect, useRef, useCallback, useLayoutEffect } from "../../foundation/react.js";
import { localStore, STORE_PREFIX } from "../../storage/store.js";
import {
  MODE_BAR_H,
  DEFAULT_HEADER_H,
  DOCK_DEFAULT,
  isWide,
  clampDockPos as clampPos,
  dockRect,
  parseDockPos,
  panelAnchor,
} from "./layout-rules.js";

export const LEFT_KEY = "write-left";
export const RIGHT_KEY = "write-right";
export const DOCK_KEY = "dock-position";

function readLocal(name) {
  try {
    const ls = localStore();
    return ls ? ls.getItem(STORE_PREFIX + name) : null;
  } catch {
    return null;
  }
}

function writeLocal(name, text) {
  try {
    const ls = localStore();
    if (ls) ls.setItem(STORE_PREFIX + name, text);
  } catch {
    // a refused write keeps the choice for this visit only
  }
}

const windowSize = () => ({ width: window.innerWidth, height: window.innerHeight });

/** `setUnread`: the document life's; `chatOpenRef`: kept equal to whether the chat shows; `sectionWraps`: the editor's wrappers by id; `sectionIds()`: ids in order. */
export function useWorkspaceLayout({ setUnread, chatOpenRef, sectionWraps, sectionIds }) {
  const [wide, setWide] = useState(() => isWide(window.innerWidth));
  const [leftOpen, setLeftOpen] = useState(() => readLocal(LEFT_KEY) !== "0");
  const [rightOpen, setRightOpen] = useState(() => readLocal(RIGHT_KEY) !== "0");
  const [rightTab, setRightTab] = useState("chat");
  const [chatOpen, setChatOpen] = useState(false);
  chatOpenRef.current = chatOpen;
  const [tocOpen, setTocOpen] = useState(false);
  const [refFilesOpen, setRefFilesOpen] = useState(false);
  const [viewSectionId, setViewSectionId] = useState(null);
  const [headerHeight, setHeaderHeight] = useState(DEFAULT_HEADER_H);
  const headerHeightRef = useRef(DEFAULT_HEADER_H);
  headerHeightRef.current = headerHeight;
  const [dockPos, setDockPos] = useState(() => parseDockPos(readLocal(DOCK_KEY)));
  const dockRef = useRef(null);
  const dragRef = useRef(null);
  const busyRef = useRef({});
  const [busy, setBusy] = useState({});
  const [, setWinTick] = useState(0);

  const stickyTop = useCallback(() => MODE_BAR_H + headerHeightRef.current, []);

  // The arrangement follows the window; a dragged dock stays inside it.
  useEffect(() => {
    const onResize = () => {
      setWide(isWide(window.innerWidth));
      setDockPos((p) => (p ? clampPos(p.left, p.top, windowSize(), dockSize()) : p));
      setWinTick((n) => n + 1);
    };
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);

  // While wide, the chat shows exactly when the right column is open on its tab.
  useEffect(() => {
    if (!wide) return;
    const open = rightOpen && rightTab === "chat";
    setChatOpen(open);
    chatOpenRef.current = open;
    if (open) setUnread(0);
    setTocOpen(false);
  }, [wide, rightOpen, rightTab, setUnread]);

  const toggleLeft = useCallback(() => {
    setLeftOpen((o) => {
      writeLocal(LEFT_KEY, o ? "0" : "1");
      return !o;
    });
  }, []);

  const rightStateRef = useRef({ rightOpen, rightTab });
  rightStateRef.current = { rightOpen, rightTab };
  const showRight = useCallback((tab) => {
    const { rightOpen: open, rightTab: current } = rightStateRef.current;
    if (open && (!tab || tab === current)) {
      setRightOpen(false);
      writeLocal(RIGHT_KEY, "0");
      return;
    }
    if (tab) setRightTab(tab);
    setRightOpen(true);
    writeLocal(RIGHT_KEY, "1");
  }, []);

  const wideRef = useRef(wide);
  wideRef.current = wide;
  const openChat = useCallback(() => {
    if (wideRef.current) {
      setRightTab("chat");
      setRightOpen(true);
      writeLocal(RIGHT_KEY, "1");
    }
    setChatOpen(true);
    chatOpenRef.current = true;
    setUnread(0);
  }, [setUnread]);

  const closeChat = useCallback(() => {
    setChatOpen(false);
    chatOpenRef.current = false;
  }, []);

  // ---- the header and stickyTop ----------------------------------------------------------------

  const headerObserver = useRef(null);
  const headerRef = useCallback((el) => {
    if (headerObserver.current) headerObserver.current.disconnect();
    headerObserver.current = null;
    if (!el || typeof ResizeObserver === "undefined") return;
    let frame = 0;
    const ro = new ResizeObserver(() => {
      // taken on the next frame, never inside the observer's own call
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => setHeaderHeight(el.offsetHeight || DEFAULT_HEADER_H));
    });
    ro.observe(el);
    headerObserver.current = ro;
  }, []);
  useEffect(() => () => headerObserver.current && headerObserver.current.disconnect(), []);

  // ---- the contents spy ------------------------------------------------------------------------------

  const idsRef = useRef(sectionIds);
  idsRef.current = sectionIds;
  const spyOn = wide && leftOpen;
  useLayoutEffect(() => {
    if (!spyOn) return undefined;
    let frame = 0;
    const spy = () => {
      frame = 0;
      const ids = idsRef.current();
      const line = stickyTop() + 40;
      let seen = ids[0] || null;
      for (const id of ids) {
        const el = sectionWraps.current.get(id);
        if (el && el.getBoundingClientRect().top <= line) seen = id;
      }
      setViewSectionId(seen);
    };
    const onScroll = () => {
      if (!frame) frame = requestAnimationFrame(spy);
    };
    spy();
    window.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      window.removeEventListener("scroll", onScroll);
      cancelAnimationFrame(frame);
    };
  }, [spyOn, stickyTop, sectionWraps]);

  // ---- the dock -------------------------------------------------------------------------------------

  const dockSize = () => {
    const el = dockRef.current;
    return el && el.offsetWidth ? { width: el.offsetWidth, height: el.offsetHeight } : DOCK_DEFAULT;
  };
  const dockPosRef = useRef(dockPos);
  dockPosRef.current = dockPos;

  const getDockRect = useCallback(() => dockRect(dockPosRef.current, windowSize(), dockSize()), []);
  const clampDockPos = useCallback((left, top) => clampPos(left, top, windowSize(), dockSize()), []);

  const handleDockPointerDown = useCallback(
    (ev) => {
      const r = getDockRect();
      dragRef.current = { x: ev.clientX, y: ev.clientY, left: r.left, top: r.top };
      try {
        ev.currentTarget.setPointerCapture(ev.pointerId);
      } catch {
        // the drag still follows moves over the handle
      }
      ev.preventDefault();
    },
    [getDockRect],
  );
  const handleDockPointerMove = useCallback(
    (ev) => {
      const d = dragRef.current;
      if (!d) return;
      const next = clampDockPos(d.left + ev.clientX - d.x, d.top + ev.clientY - d.y);
      dockPosRef.current = next;
      setDockPos(next);
    },
    [clampDockPos],
  );
  const handleDockPointerUp = useCallback(() => {
    if (!dragRef.current) return;
    dragRef.current = null;
    if (dockPosRef.current) writeLocal(DOCK_KEY, JSON.stringify(dockPosRef.current));
  }, []);

  const getPanelAnchorStyle = useCallback((width) => panelAnchor(width, getDockRect(), windowSize()), [getDockRect]);

  // ---- busy collaborators ------------------------------------------------------------------------------

  const isCollaboratorBusy = useCallback((id) => !!busyRef.current[id], []);
  const setCollaboratorBusy = useCallback((id, isBusy) => {
    const next = { ...busyRef.current };
    if (isBusy) next[id] = true;
    else delete next[id];
    busyRef.current = next;
    setBusy(next);
  }, []);

  return {
    wide,
    leftOpen,
    rightOpen,
    rightTab,
    setRightTab,
    chatOpen,
    chatOpenRef,
    setChatOpen,
    tocOpen,
    setTocOpen,
    refFilesOpen,
    setRefFilesOpen,
    viewSectionId,
    headerHeight,
    headerRef,
    stickyTop,
    dockPos,
    dockRef,
    dragging: !!dragRef.current,
    toggleLeft,
    showRight,
    openChat,
    closeChat,
    getDockRect,
    clampDockPos,
    handleDockPointerDown,
    handleDockPointerMove,
    handleDockPointerUp,
    getPanelAnchorStyle,
    busy,
    aiBusy: Object.keys(busy).length > 0,
    isCollaboratorBusy,
    setCollaboratorBusy,
  };
}
