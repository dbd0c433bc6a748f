// node reference.mjs FILE...: for each file, one line of JSON in the format
// of javascript_dump, produced by acorn (acceptance, node ranges) and
// eslint-scope (unresolved references), with UTF-16 offsets converted to
// UTF-8 byte offsets. A VariableDeclaration's node carries its kind as well.
import { readFileSync } from "node:fs";
import * as acorn from "acorn";
import * as eslintScope from "eslint-scope";

function byteOffsets(text) {
  // offsets[i] = UTF-8 byte offset of UTF-16 index i.
  const offsets = new Uint32Array(text.length + 1);
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    offsets[i] = bytes;
    const c = text.charCodeAt(i);
    if (c < 0x80) bytes += 1;
    else if (c < 0x800) bytes += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length &&
             (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      offsets[i + 1] = bytes + 2;
      bytes += 4;
      i++;
    } else bytes += 3;
  }
  offsets[text.length] = bytes;
  return offsets;
}

const options = { ecmaVersion: "latest", sourceType: "module" };

export function describe(text) {
  const at = byteOffsets(text);
  let tree;
  try {
    tree = acorn.parse(text, { ...options, preserveParens: true });
  } catch (e) {
    return { ok: false, stage: "parse", message: e.message, start: at[e.pos] ?? 0, end: at[e.pos] ?? 0 };
  }
  const nodes = [];
  const values = [];
  const seen = new Set();
  (function collect(value) {
    if (Array.isArray(value)) { value.forEach(collect); return; }
    if (!value || typeof value.type !== "string") return;
    seen.add(value);
    nodes.push(value.type === "VariableDeclaration" ? [value.type, at[value.start], at[value.end], value.kind]
                                                    : [value.type, at[value.start], at[value.end]]);
    if (value.type === "Literal" && typeof value.value === "number") {
      values.push([at[value.start], "number", String(value.value)]);
    } else if (value.type === "Literal" && typeof value.value === "string") {
      values.push([at[value.start], "string", value.value]);
    } else if (value.type === "TemplateElement") {
      values.push([at[value.start], "string", value.value.cooked]);
    }
    for (const key of Object.keys(value)) {
      if (key !== "type" && key !== "start" && key !== "end" && key !== "loc") collect(value[key]);
    }
  })(tree);
  const plain = acorn.parse(text, { ...options, ranges: true });
  const manager = eslintScope.analyze(plain, { ecmaVersion: 2025, sourceType: "module" });
  const unresolved = manager.globalScope.through.map((r) => [
    r.identifier.name, at[r.identifier.start], at[r.identifier.end]]);
  // Resolved references with the first declaring identifier; initialising
  // writes of declarations are not references of ours.
  const resolved = [];
  for (const scope of manager.scopes) {
    for (const r of scope.references) {
      if (!r.resolved || r.init) continue;
      const def = r.resolved.defs[0];
      resolved.push([r.identifier.name, at[r.identifier.start], at[r.identifier.end],
                     def ? at[def.name.start] : -1, def ? at[def.name.end] : -1]);
    }
  }
  resolved.sort((a, b) => a[1] - b[1]);
  return { ok: true, nodes, values, unresolved, resolved };
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {
  const out = [];
  for (const file of process.argv.slice(2)) {
    out.push(JSON.stringify(describe(readFileSync(file, "utf8"))));
  }
  process.stdout.write(out.join("\n") + (out.length ? "\n" : ""));
}
