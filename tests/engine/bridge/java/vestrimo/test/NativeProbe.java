package vestrimo.test;

/** Calls native methods that the test binds from C++. */
public final class NativeProbe {
    private NativeProbe() {}

    private static native void report(int value);

    private static native String describe(String text);

    public static void fire(int v) {
        report(v * 2 + 1);
    }

    public static String relay(String text) {
        return "relayed " + describe(text);
    }

    public static void notNative() {}
}
