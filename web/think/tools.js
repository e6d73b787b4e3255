// The session's two tools, the thinking map and the debate, behind one seam.
// ThinkModeApp calls `useThinkTools(think, sessions, exchange)` on every
// render (it is a hook) and draws what it returns:
//   debating      true while a debate runs: "Debate it" is disabled and
//                 "Stop debate" shows in the top bar
//   openMap()     the Tools item "Mind map"
//   openDebate()  the Tools item "Debate it"
//   stopDebate()  the top bar's "Stop debate"
//   overlays      the dialogs the tools draw (null while none is open)
// They reach the session through `think` (the open session and its token, the
// chat, the notes, the collaborators, the busy flags), `sessions` (saveSession,
// pushMessage with the token their work began with) and `exchange` (callAI);
// Think's persona preface is `buildPersonaPrefix` of prompts.js.
//
// Until the map and the debate are in place the items are there and do nothing.

export function useThinkTools(think, sessions, exchange) {
  void think;
  void sessions;
  void exchange;
  return { debating: false, openMap() {}, openDebate() {}, stopDebate() {}, overlays: null };
}
