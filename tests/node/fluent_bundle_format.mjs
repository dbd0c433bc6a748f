// Formats the messages of Fluent sources with the reference JavaScript
// runtime, @fluent/bundle. Reads a JSON array of sources on stdin; writes a
// JSON array with, per source, an object from "id" or "id.attribute" to the
// formatted text (isolation off, no arguments).
import { FluentBundle, FluentResource } from "@fluent/bundle";

let input = "";
process.stdin.setEncoding("utf8");
process.stdin.on("data", (chunk) => (input += chunk));
process.stdin.on("end", () => {
  const results = JSON.parse(input).map((source) => {
    const bundle = new FluentBundle("en", { useIsolating: false });
    bundle.addResource(new FluentResource(source));
    const out = {};
    for (const [id, message] of bundle._messages) {
      if (message.value !== null) out[id] = bundle.formatPattern(message.value);
      for (const [name, pattern] of Object.entries(message.attributes)) {
        out[`${id}.${name}`] = bundle.formatPattern(pattern);
      }
    }
    return out;
  });
  process.stdout.write(JSON.stringify(results));
});
