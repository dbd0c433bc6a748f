// Formats the messages of Fluent sources with the reference JavaScript
// runtime, @fluent/bundle. Reads a JSON array of sources on stdin; writes a
// JSON array with, per source, an object from "id" or "id.attribute" to
// {"text", "errors"} (isolation off, arguments $x = "X" and $n = 3).
import { FluentBundle, FluentResource } from "@fluent/bundle";

let input = "";
process.stdin.setEncoding("utf8");
process.stdin.on("data", (chunk) => (input += chunk));
process.stdin.on("end", () => {
  const args = { x: "X", n: 3 };
  const results = JSON.parse(input).map((source) => {
    const bundle = new FluentBundle("en", { useIsolating: false, functions: {} });
    bundle.addResource(new FluentResource(source));
    const out = {};
    const format = (key, pattern) => {
      const errors = [];
      out[key] = { text: bundle.formatPattern(pattern, args, errors), errors: errors.length };
    };
    for (const [id, message] of bundle._messages) {
      if (message.value !== null) format(id, message.value);
      for (const [name, pattern] of Object.entries(message.attributes)) {
        format(`${id}.${name}`, pattern);
      }
    }
    return out;
  });
  process.stdout.write(JSON.stringify(results));
});
