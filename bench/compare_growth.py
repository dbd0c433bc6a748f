def report(settings, out):
    """The growth section (sizes N and 2N)."""
    print("growth: not yet measured", file=out)
