# Types of `dravo_core._native.safe_eval` (see `dravo_core/_native.pyi`).

__all__ = ["safe_eval"]

# The sandboxed rewrite of one Python expression. A rejected or unparsable
# expression raises SyntaxError with the sandbox's message.
def safe_eval(source: str) -> str: ...
