// Parses Fluent sources with the reference JavaScript parser, @fluent/syntax.
// Reads a JSON array of sources on stdin; writes a JSON array of their
// resources (with spans, in UTF-16 code units) on stdout.
"use strict";
const { FluentParser } = require("@fluent/syntax");

let input = "";
process.stdin.setEncoding("utf8");
process.stdin.on("data", (chunk) => (input += chunk));
process.stdin.on("end", () => {
  const parser = new FluentParser({ withSpans: true });
  const resources = JSON.parse(input).map((source) => parser.parse(source));
  process.stdout.write(JSON.stringify(resources));
});
