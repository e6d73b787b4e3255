// Plain text and HTML: decoding a text file (UTF-16, UTF-8, GB 18030), cutting
// plain text into paragraphs, and HTML without its markup.
export * from "./text-file.js";
export * from "./html.js";
