// The UI library under the short names every view uses. In the page these
// resolve to the React and ReactDOM builds that index.html loads as scripts.
import React from "react";
import ReactDOM from "react-dom";

export const e = React.createElement;
export const Fragment = React.Fragment;
export const Component = React.Component;
export const { useState, useEffect, useRef, useCallback, useMemo, useLayoutEffect, memo, createContext, useContext } = React;
export const { createRoot, flushSync, createPortal } = ReactDOM;
