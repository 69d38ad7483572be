package com.vestrimo.game;

import java.util.HashMap;
import java.util.Map;

/**
 * Stand-in for the app's main activity: the two static methods the native side
 * calls, each printing one line saying what it was asked. Show_Level_call
 * answers from a table set with {@link #setAnswer}; without an answer it
 * returns null.
 */
public final class AppActivity {
    private static final Map<String, String> answers = new HashMap<>();

    private AppActivity() {}

    /** Sets what the string method {@code method} returns; null makes it return null. */
    public static synchronized void setAnswer(String method, String value) {
        if (value == null) answers.remove(method);
        else answers.put(method, value);
    }

    /** Forgets every answer. */
    public static synchronized void clearAnswers() {
        answers.clear();
    }

    private static void say(String what) {
        System.err.println("AppActivity." + what);
        System.err.flush();
    }

    public static void firebaseEvent(String name) {
        say("firebaseEvent(\"" + name + "\")");
    }

    public static synchronized String Show_Level_call(int level) {
        String value = answers.get("Show_Level_call");
        say("Show_Level_call(" + level + ") -> " + (value == null ? "null" : "\"" + value + "\""));
        return value;
    }
}
