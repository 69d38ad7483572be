package vestrimo.test;

/** A class whose static initializer throws: looking up any of its methods fails. */
public final class FailingInit {
    static {
        if (Boolean.TRUE) throw new IllegalStateException("no init");
    }

    private FailingInit() {}

    public static void ping() {}
}
