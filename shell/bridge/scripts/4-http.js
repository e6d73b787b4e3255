// HTTP module: fetch() through the shell's HTTP service. The response body is
// a ReadableStream fed chunk by chunk as the bytes arrive; aborting the signal
// cancels the transfer, before or after the headers.
(() => {
  "use strict";
  const bridge = window.__PENMOOR__;
  if (!bridge) return;
  const { invoke } = bridge.core;

  const abortError = () => new DOMException("The operation was aborted.", "AbortError");
  const decode = (b64) => {
    const bin = atob(b64);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  };
  const NULL_BODY = new Set([101, 103, 204, 205, 304]);

  async function fetch(input, init = {}) {
    const url = typeof input === "string" ? input : input instanceof URL ? input.href : String(input && input.url || input);
    const signal = init.signal;
    if (signal && signal.aborted) throw abortError();
    const headerList = new Headers(init.headers || {});
    const body = init.body == null ? null : String(init.body);
    // As fetch does for a text body without a type.
    if (body != null && !headerList.has("content-type")) headerList.set("content-type", "text/plain;charset=UTF-8");
    const headers = [...headerList];
    const rid = await invoke("http.fetch", { url, method: String(init.method || "GET"), headers, body });

    let done = false;
    let rejectAbort;
    const aborted = new Promise((_, reject) => { rejectAbort = reject; });
    aborted.catch(() => {});
    const onAbort = () => {
      if (done) return;
      done = true;
      invoke("http.fetchCancel", { rid }).catch(() => {});
      rejectAbort(abortError());
    };
    const finish = () => {
      done = true;
      if (signal) signal.removeEventListener("abort", onAbort);
    };
    if (signal) signal.addEventListener("abort", onAbort, { once: true });

    let head;
    try {
      head = await Promise.race([invoke("http.fetchSend", { rid }), aborted]);
    } catch (e) {
      finish();
      throw e;
    }
    const status = head.status;
    const stream = NULL_BODY.has(status) ? null : new ReadableStream({
      async pull(controller) {
        let r;
        try {
          r = await Promise.race([invoke("http.fetchReadBody", { rid }), aborted]);
        } catch (e) {
          finish();
          throw e;
        }
        if (r.done) {
          finish();
          controller.close();
        } else {
          controller.enqueue(decode(r.data));
        }
      },
      cancel() {
        if (!done) invoke("http.fetchCancelBody", { rid }).catch(() => {});
        finish();
      },
    });
    if (!stream) {
      invoke("http.fetchCancelBody", { rid }).catch(() => {});
      finish();
    }
    const response = new Response(stream, {
      status: status < 200 || status > 599 ? 200 : status,
      statusText: head.statusText || "",
      headers: head.headers,
    });
    Object.defineProperty(response, "url", { value: head.url });
    return response;
  }

  bridge.http = { fetch };
})();
