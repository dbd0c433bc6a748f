# Types of `dravo_core._native.html_transform` (see `dravo_core/_native.pyi`).

__all__ = ["transform_html", "mark_html"]

# The transformed HTML and, keyed by the value of the tracking attribute, the
# names added to each element that carries it. Malformed HTML raises
# ValueError. The module also takes the last two parameters by position;
# they are written keyword-only, as the function's own signature shows them.
def transform_html(
    html: str,
    root_attributes: list[str] | tuple[str, ...],
    all_attributes: list[str] | tuple[str, ...],
    *,
    check_end_names: bool = False,
    track_added_attributes_for_tags_with_this_attribute: str | None = None,
) -> tuple[str, dict[str, list[str]]]: ...

# The segments (one more than the placeholders) and, per placeholder, its id,
# its HTML and the attributes added to it. Never raises on its input.
def mark_html(
    html: str,
    root_attributes: list[str] | tuple[str, ...],
    placeholder_attr: str,
) -> tuple[list[str], list[tuple[str, str, list[str]]]]: ...
