// The settings Write mode holds for its AI work: the person's name, the
// web-search key, whether the AIs may chime in, and the collaborator list,
// read at mount and again on "pm-settings-changed". The list is written back
// whenever it changes here (also at mount, keeping a list brought up to date
// by `loadCollaborators`), through the write that fires no settings event.
import { useState, useEffect, useRef } from "../foundation/react.js";
import { readSetting, writeCollaboratorList, SETTINGS_EVENT } from "../storage/settings.js";
import { loadCollaborators } from "../ai/providers.js";

export function readWriteSettings() {
  return {
    username: readSetting("username", ""),
    searchKey: readSetting("tavilykey", ""),
    autonomy: readSetting("autonomy", "") !== "off",
  };
}

/** { settings, collaborators, setCollaborators, collaboratorsRef, settingsRef }; `onChanged` runs after each re-read. */
export function useWriteSettings(onChanged) {
  const [settings, setSettings] = useState(readWriteSettings);
  const [collaborators, setCollaborators] = useState(loadCollaborators);
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  const collaboratorsRef = useRef(collaborators);
  collaboratorsRef.current = collaborators;
  const changedRef = useRef(onChanged);
  changedRef.current = onChanged;

  useEffect(() => {
    writeCollaboratorList(collaborators);
  }, [collaborators]);

  useEffect(() => {
    const onSettings = () => {
      setSettings(readWriteSettings());
      setCollaborators(loadCollaborators());
      if (changedRef.current) changedRef.current();
    };
    window.addEventListener(SETTINGS_EVENT, onSettings);
    return () => window.removeEventListener(SETTINGS_EVENT, onSettings);
  }, []);

  return { settings, settingsRef, collaborators, collaboratorsRef, setCollaborators };
}
