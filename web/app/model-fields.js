// The provider and model pickers that the collaborator cards and the key
// importer share: providers grouped by region (the interface language's region
// first), a model picker with "Other" last, and the typed-model field.
import { e } from "../foundation/react.js";
import { L, tr } from "../foundation/lang.js";
import { PROVIDERS, orderedProviderIds } from "../ai/providers.js";
import { OTHER_MODEL } from "./settings-rules.js";

/** The providers in picker order, grouped under their region's heading. */
export function providerGroups() {
  const heading = (region) => (region === "cn" ? L("China", "国内") : L("International", "海外"));
  const groups = [];
  for (const id of orderedProviderIds()) {
    const region = PROVIDERS[id].region;
    let group = groups.find((g) => g.region === region);
    if (!group) groups.push((group = { region, label: heading(region), ids: [] }));
    group.ids.push(id);
  }
  return groups;
}

/** The grouped provider options of a picker. */
export function providerOptions() {
  return providerGroups().map((g) =>
    e("optgroup", { key: g.region, label: g.label }, g.ids.map((id) => e("option", { key: id, value: id }, tr(PROVIDERS[id].label)))),
  );
}

const isListed = (provider, modelId) => !!provider && provider.models.some((m) => m.id === modelId);

/** The model picker of a provider that lists models (null for one that lists none); "Other" gives "". */
export function modelPicker(provider, modelId, className, onChange) {
  if (!provider || !provider.models.length) return null;
  return e(
    "select",
    {
      className: `pm-input ${className}`,
      value: isListed(provider, modelId) ? modelId : OTHER_MODEL,
      "aria-label": L("Model", "模型"),
      onChange: (ev) => onChange(ev.target.value === OTHER_MODEL ? "" : ev.target.value),
    },
    provider.models.map((m) => e("option", { key: m.id, value: m.id }, tr(m.label))),
    e("option", { value: OTHER_MODEL }, L("Other — type a model ID…", "其他 —— 手动填写模型…")),
  );
}

/** The typed-model field, shown while the model is not one the provider lists (null otherwise). */
export function modelIdField(provider, modelId, className, onChange) {
  if (isListed(provider, modelId)) return null;
  return e("input", {
    className: `pm-input ${className}`,
    type: "text",
    maxLength: 200, // a model id is never longer; a stray paste is cut here
    value: modelId ?? "",
    placeholder: (provider && provider.modelPlaceholder && tr(provider.modelPlaceholder)) || L("Model ID, exactly as the provider writes it", "模型 ID，照服务商文档原样填写"),
    "aria-label": L("Model ID", "模型 ID"),
    spellCheck: false,
    autoComplete: "off",
    autoCapitalize: "off",
    autoCorrect: "off",
    onChange: (ev) => onChange(ev.target.value),
  });
}
